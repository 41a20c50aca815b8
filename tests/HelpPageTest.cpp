/*
 * Checks that a help page in two languages is cut at its hr rule, Russian before it and English
 * after it, first on the shipped guide and then on small made-up pages.
 */
#include "i18n/HelpPage.h"

#include <gtest/gtest.h>

#include <string>

#include "TestFolder.h"
#include "platform/Cp1251.h"

namespace velmora::i18n {
namespace {

TEST(HelpPageTest, TheShippedGuideSplitsByLanguage) {
    const std::string shipped = test::ReadBytes(std::string(VELMORA_DATA_DIR) + "/help.html");

    const std::string russian = platform::Cp1251ToUtf8(HelpPageInLanguage(shipped, true));
    const std::string english = platform::Cp1251ToUtf8(HelpPageInLanguage(shipped, false));
    EXPECT_NE(russian.find("<h2>Настройки программы</h2>"), std::string::npos);
    EXPECT_EQ(russian.find("Program settings"), std::string::npos);
    EXPECT_NE(english.find("Program settings"), std::string::npos);
    EXPECT_EQ(english.find("Настройки"), std::string::npos);
    for (const std::string* page : {&russian, &english}) {
        EXPECT_NE(page->find("charset=windows-1251"), std::string::npos) << "the head is kept";
        EXPECT_NE(page->find("</body>"), std::string::npos);
    }
}

TEST(HelpPageTest, PagesOfOtherShapes) {
    struct Case {
        const char* page;
        const char* russian;
        const char* english;
    };
    // In the second case the Russian page is all the text before the rule plus a fixed ending, and
    // the English one is the head up to the body tag, a line break and the text after the rule. A
    // page without a rule comes back whole for both languages, and an empty page stays empty.
    const Case cases[] = {
        {"<html><body>one</body></html>", "<html><body>one</body></html>",
         "<html><body>one</body></html>"},
        {"<body>ru<HR class=x>en</body>", "<body>ru</body>\n</html>\n", "<body>\nen</body>"},
        {"ru<hr>en", "ru</body>\n</html>\n", "en"},  // no body: no head to keep
        {"ru<hr", "ru</body>\n</html>\n", ""},       // a rule never closed
        {"<hr><body>", "</body>\n</html>\n", "<body>"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HelpPageInLanguage(c.page, true), c.russian) << c.page;
        EXPECT_EQ(HelpPageInLanguage(c.page, false), c.english) << c.page;
    }
}

}  // namespace
}  // namespace velmora::i18n
