#include "app/TForm1.h"

#include <QCheckBox>
#include <QLineEdit>

#include "app/UiText.h"
#include "app/widgets/SpinEdit.h"
#include "storage/IniFile.h"
#include "storage/Numbers.h"
#include "storage/SettingsFile.h"
#include "storage/StoredPassword.h"

namespace velmora {

using settings::kGameSettings;

// ---------------------------------------------------------------------------------------------
// What the handlers store, and how stored values come back into the fields

void TForm1::writeSetting(std::string_view section, std::string_view key, std::string_view value) {
    IniWriteString(settingsFile(), section, key, value);
    if (!unwrittenFiles_.empty()) {
        unwrittenFiles_.erase(settingsFile());
    }
}

void TForm1::writeSettings(std::string_view section,
                           const std::vector<std::pair<std::string, std::string>>& values) {
    IniWriteStrings(settingsFile(), section, values);
    if (!unwrittenFiles_.empty()) {
        unwrittenFiles_.erase(settingsFile());
    }
}

std::string TForm1::settingText(std::string_view section, std::string_view key) const {
    return IniReadString(settingsFile(), section, key, "");
}

void TForm1::storeText(std::string_view section, std::string_view key, const QLineEdit& edit) {
    writeSetting(section, key, FromUi(edit.text()));
}

// Sealed only when the password itself changed: sealing takes a fresh nonce, so that sealing the
// same password again would rewrite the file with other bytes. A key file that is refused stores
// nothing, and says so in a box once, in the status line after that.
void TForm1::storePassword(std::string_view section, std::string_view key, const QLineEdit& edit) {
    const std::string plain = FromUi(edit.text());
    const std::string name(key);
    if (const auto stored = storedPasswords_.find(name);
        stored != storedPasswords_.end() && stored->second == plain) {
        return;
    }
    std::string sealed;
    try {
        sealed = ProtectPassword(platform_, plain);
    } catch (const platform::SecretKeyRefused& refused) {
        if (std::exchange(toldUnreadablePassword_, true)) {
            setStatus([this, file = PathToUi(refused.file())] {
                return said("PasswordNotStored").arg(file);
            });
        } else {
            dialogs_.showMessage(said("RefusedKeyFile").arg(PathToUi(refused.file())));
        }
        return;
    }
    sayReplacedKeyFile();
    writeSetting(section, key, sealed);
    storedPasswords_[name] = plain;
}

// A key file that an interrupted run left empty was replaced: said once.
void TForm1::sayReplacedKeyFile() {
    if (const auto replaced = platform_.takeReplacedSecretKeyFile()) {
        dialogs_.showMessage(said("ReplacedKeyFile").arg(PathToUi(*replaced)));
    }
}

void TForm1::storeNumber(std::string_view key, const SpinEdit& spin) {
    writeSetting(kGameSettings, key, IntToStr(spin.value()));
}

void TForm1::storeFlag(std::string_view section, std::string_view key, const QCheckBox& box) {
    writeSetting(section, key, box.isChecked() ? "1" : "0");
}

// A protected password that can be read is known to be stored as shown, so showing it stores
// nothing; an old plain one is stored protected once; an unreadable one stays as it is until a
// new password is typed.
void TForm1::showPassword(QLineEdit& edit, std::string_view key, std::string_view stored) {
    const ReadPassword password = UnprotectPassword(platform_, stored);
    if (!password.unreadable && (stored.empty() || platform::IsProtectedSecret(stored))) {
        storedPasswords_[std::string(key)] = password.text;
    }
    if (password.unreadable && !toldUnreadablePassword_) {
        toldUnreadablePassword_ = true;
        dialogs_.showMessage(password.refusedKeyFile
                                 ? said("RefusedKeyFile").arg(PathToUi(*password.refusedKeyFile))
                                 : said("UnreadablePassword"));
    }
    edit.setText(ToUi(password.text));
}

}  // namespace velmora
