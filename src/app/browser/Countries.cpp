#include "app/browser/Countries.h"

#include <QFile>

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
    const QByteArray table = Resource(QStringLiteral("countries.bin"));
    table_ = discovery::CountryTable::Read(
        std::string_view(table.constData(), static_cast<std::size_t>(table.size())));
    // A line a country: its code, its English name and its Russian name, by tabs.
    for (const QByteArray& line : Resource(QStringLiteral("country-names.txt")).split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.size() == 3 && fields[0].size() == 2) {
            names_.insert(fields[0], {fields[1], fields[2]});
        }
    }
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
    if (!table_) {
        return {};
    }
    const std::string_view code = table_->countryOf(*ip);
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
        const QString path =
            QStringLiteral(":/countries/flags/") + code.toLower() + QStringLiteral(".png");
        found = flags_.insert(code, QFile::exists(path) ? QIcon(path) : QIcon());
    }
    return *found;
}

}  // namespace velmora
