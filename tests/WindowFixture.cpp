#include "WindowFixture.h"

#include <QTest>

#include "storage/IniFile.h"

namespace velmora::test {

QStringList Items(const QListWidget& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) {
        items << list.item(i)->text();
    }
    return items;
}

void TypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

std::string WindowFixture::read(const char* section, const char* key) const {
    return IniReadString(settings(), section, key, "<absent>");
}

}  // namespace velmora::test
