#include "app/browser/Countries.h"

#include <QFile>

#include "app/widgets/IconOnFirstUse.h"
#include "discovery/ListAddressRule.h"
#include "discovery/ServerQuery.h"

// The data is compiled into the window's static library, whose resources have to be asked for
// by name; this cannot stand inside a namespace.
static void InitCountryData() { Q_INIT_RESOURCE(countries); }

namespace velmora {

namespace {

QByteArray Resource(const QString& name) {
    QFile file(QStringLiteral(":/countries/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

const Countries& Countries::Carried() {
    static const Countries countries;
    return countries;
}

Countries::Countries() {
    InitCountryData();
    // The list of the flags, rather than a look for each of some 250 as the choice is filled.
    for (const QByteArray& code : Resource(QStringLiteral("flags.txt")).split('\n')) {
        if (code.size() == 2) {
            flagCodes_.insert(QString::fromLatin1(code));
        }
    }
    // A line a country: its code, its English name and its Russian name, by tabs.
    for (const QByteArray& line : Resource(QStringLiteral("country-names.txt")).split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.size() == 3 && fields[0].size() == 2) {
            names_.insert(fields[0], {fields[1], fields[2]});
        }
    }
}

const discovery::CountryTable* Countries::table() const {
    std::call_once(tableRead_, [this] {
        const QByteArray table = Resource(QStringLiteral("countries.bin"));
        table_ = discovery::CountryTable::Read(
            std::string_view(table.constData(), static_cast<std::size_t>(table.size())));
    });
    return table_ ? &*table_ : nullptr;
}

qint64 Countries::madeAt() const {
    const discovery::CountryTable* carried = table();
    return carried ? carried->madeAt() : 0;
}

QString Countries::countryOf(const QString& address) const {
    const auto ip = discovery::ParseIPv4(address.toStdString());
    if (!ip) {
        return {};
    }
    switch (discovery::KindOfAddress(*ip)) {
        case discovery::AddressKind::privateNetwork:
        case discovery::AddressKind::loopback:
            return kLan;
        case discovery::AddressKind::publicUnicast:
            break;
        case discovery::AddressKind::neverListed:
            return {};
    }
    const discovery::CountryTable* carried = table();
    if (!carried) {
        return {};
    }
    const std::string_view code = carried->countryOf(*ip);
    return QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
}

QString Countries::nameOf(const QString& code, bool inRussian) const {
    const auto found = names_.constFind(code);
    return found != names_.constEnd() ? found->at(inRussian ? 1 : 0) : code;
}

QIcon Countries::flagOf(const QString& code) const {
    if (code.size() != 2) {
        return {};
    }
    auto found = flags_.find(code);
    if (found == flags_.end()) {
        const QString lower = code.toLower();
        found = flags_.insert(
            code, flagCodes_.contains(lower)
                      ? IconOnFirstUse(QStringLiteral(":/countries/flags/%1.png").arg(lower))
                      : QIcon());
    }
    return *found;
}

}  // namespace velmora
