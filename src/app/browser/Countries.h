#pragma once

#include <QHash>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

#include "discovery/CountryTable.h"

namespace velmora {

// The countries of servers: which one an address is in, its name in the window's language and its
// flag, from the data the build made of the location database, ISO 3166's names and a set of
// flags. An address of a private network or of this machine is on the LAN.
class Countries {
public:
    // What an address of a private network or of this machine is shown as.
    static inline const QString kLan = QStringLiteral("LAN");

    // The data the program carries, read once.
    static const Countries& Carried();

    // The country's code ("DE"), kLan, or empty where the data names no country (or the text is
    // no IPv4 address).
    QString countryOf(const QString& address) const;
    // Its name in Russian or in English; the code where the data has no name for it.
    QString nameOf(const QString& code, bool inRussian) const;
    // Its flag; a null icon where there is none.
    QIcon flagOf(const QString& code) const;
    // The codes of every country with a name.
    QStringList codes() const { return names_.keys(); }
    // When the location data was made, in seconds since 1970; 0 when there is none.
    qint64 madeAt() const;

private:
    Countries();
    // The table of addresses, read when an address is first asked: start-up needs only names.
    const discovery::CountryTable* table() const;

    mutable std::once_flag tableRead_;
    mutable std::optional<discovery::CountryTable> table_;
    QHash<QString, QStringList> names_;  // the code's English and Russian names
    QSet<QString> flagCodes_;  // the codes with a flag, in lower case
    mutable QHash<QString, QIcon> flags_;
};

}  // namespace velmora
