// windows.h comes first: the other system headers rely on it.
#include <windows.h>

#include <wincrypt.h>

#include <dpapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <stdexcept>
#include <vector>

#include "platform/ScriptEncoding.h"
#include "platform/ScriptInvocation.h"
#include "platform/SystemPlatform.h"
#include "platform/UserSession.h"

namespace velmora::platform {

namespace {

std::string Base64(const BYTE* data, DWORD size) {
    DWORD length = 0;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    if (!CryptBinaryToStringA(data, size, flags, nullptr, &length)) {
        throw std::runtime_error("The protected password could not be encoded.");
    }
    std::string text(length, '\0');
    if (!CryptBinaryToStringA(data, size, flags, text.data(), &length)) {
        throw std::runtime_error("The protected password could not be encoded.");
    }
    text.resize(length);
    return text;
}

std::optional<std::vector<BYTE>> FromBase64(std::string_view text) {
    DWORD length = 0;
    if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              nullptr, &length, nullptr, nullptr)) {
        return std::nullopt;
    }
    std::vector<BYTE> bytes(length);
    if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              bytes.data(), &length, nullptr, nullptr)) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

// A started script's interpreter, through the process handle the shell hands back.
class ShellProcess : public StartedProcess {
public:
    explicit ShellProcess(HANDLE process) : process_(process) {}
    ~ShellProcess() override { CloseHandle(process_); }
    ShellProcess(const ShellProcess&) = delete;
    ShellProcess& operator=(const ShellProcess&) = delete;
    std::optional<int> exitStatus() override {
        DWORD code = 0;
        if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process_, &code)) {
            return std::nullopt;
        }
        return static_cast<int>(code);
    }

private:
    HANDLE process_;
};

// Sets a variable of this process's environment for as long as it lives: the interpreter the
// shell starts meanwhile inherits it.
class ScopedVariable {
public:
    ScopedVariable(std::string_view name, const std::wstring& value)
        : name_(name.begin(), name.end()),
          set_(SetEnvironmentVariableW(name_.c_str(), value.c_str())) {}
    ~ScopedVariable() { SetEnvironmentVariableW(name_.c_str(), nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    explicit operator bool() const { return set_; }

private:
    std::wstring name_;
    bool set_;
};

}  // namespace

SystemPlatform::SystemPlatform(std::filesystem::path secretKeyFile)
    : secretKeyFile_(std::move(secretKeyFile)) {}

ShellOpenOutcome SystemPlatform::shellOpen(const ShellOpenRequest& request) {
    if (IsBatchScript(request.target)) {
        return runScript(request, {}).outcome;
    }
    const int show = request.hidden ? SW_HIDE : SW_SHOWNORMAL;
    const std::wstring target = request.target.wstring();
    const std::wstring folder = request.workingFolder.wstring();
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(GetActiveWindow(), L"open", target.c_str(), nullptr,
                                                folder.empty() ? nullptr : folder.c_str(), show));
    return result > 32 ? ShellOpenOutcome::Started : ShellOpenOutcome::NotStarted;
}

ScriptRun SystemPlatform::runScript(const ShellOpenRequest& request,
                                    const std::filesystem::path& logFile) {
    // Opened itself, the script would run with the registry's AutoRun commands and delayed
    // expansion in force, which can change the working folder or expand "!" in a password. The
    // interpreter is opened instead, with switches that turn both off, and the script's name
    // reaches it through a variable of this process's environment, which it inherits. So does
    // the log's name, for the interpreter's own redirection: the shell gives no other way to
    // keep what the script writes.
    const std::filesystem::path folder =
        request.workingFolder.empty() ? request.target.parent_path() : request.workingFolder;
    const auto script = ScriptVariableValue(request.target, folder);
    if (!script) {
        return {};
    }
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    const std::wstring interpreter = std::wstring(system, length) + L"\\cmd.exe";
    std::wstring parameters;
    for (const std::string& argument : InterpreterArguments()) {
        parameters += (parameters.empty() ? L"" : L" ") +
                      std::wstring(argument.begin(), argument.end());  // ASCII
    }
    std::error_code ec;
    if (!logFile.empty()) {
        std::filesystem::create_directories(logFile.parent_path(), ec);
    }
    // Windows refuses a quote in a name; one that got here anyway would end the quoted name.
    const bool logged = !logFile.empty() && logFile.wstring().find(L'"') == std::wstring::npos &&
                        std::filesystem::is_directory(logFile.parent_path(), ec);
    if (logged) {
        const std::wstring log(kLogVariable.begin(), kLogVariable.end());
        parameters += L" >%" + log + L"% 2>&1";
    }
    ScopedVariable scriptName(kScriptVariable, *script);
    ScopedVariable logName(kLogVariable, L"\"" + logFile.wstring() + L"\"");
    if (!scriptName || !logName) {
        return {};
    }
    const std::wstring workingFolder = folder.wstring();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = GetActiveWindow();
    info.lpVerb = L"open";
    info.lpFile = interpreter.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = workingFolder.empty() ? nullptr : workingFolder.c_str();
    info.nShow = request.hidden ? SW_HIDE : SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        return {};
    }
    // The interpreter opens the log itself as it starts.
    const std::filesystem::path log = logged ? logFile : std::filesystem::path();
    if (!info.hProcess) {
        return {ShellOpenOutcome::Started, nullptr, log};
    }
    return {ShellOpenOutcome::Started, std::make_shared<ShellProcess>(info.hProcess), log};
}

std::filesystem::path SystemPlatform::stateFolder() { return UserStateFolder(); }

std::optional<std::string> SystemPlatform::scriptText(std::string_view text) {
    const CodePages pages{GetACP(), GetOEMCP()};
    if (auto known = EncodeForInterpreter(text, pages)) {
        return known;
    }
    if (pages.ansi != 1251 || text.empty()) {
        return std::nullopt;
    }
    // Another OEM code page beside ANSI 1251 (855, 1125): the system converts, and a character
    // it lacks refuses the text.
    const int size = static_cast<int>(text.size());
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(1251, 0, text.data(), size, wide.data(), size)));
    BOOL usedDefault = FALSE;
    std::string encoded(wide.size() * 4, '\0');
    encoded.resize(static_cast<std::size_t>(WideCharToMultiByte(
        CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), encoded.data(),
        static_cast<int>(encoded.size()), nullptr, &usedDefault)));
    if (usedDefault || encoded.empty()) {
        return std::nullopt;
    }
    return encoded;
}

std::string SystemPlatform::cyrillicCodePageAdvice() {
    return "Windows gives programs such text only when its language for non-Unicode programs is "
           "Russian or another language written in Cyrillic: Settings, Time & Language, "
           "Language & region, Administrative language settings, Change system locale.";
}

std::string SystemPlatform::hostName() {
    char name[256] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameExA(ComputerNameDnsHostname, name, &size)) {
        return {};
    }
    return std::string(name, size);
}

std::string SystemPlatform::protectSecret(std::string_view plain) {
    DATA_BLOB in{static_cast<DWORD>(plain.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"Velmora", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
        throw std::runtime_error("The password could not be protected for this user.");
    }
    std::string text;
    try {
        text = Base64(out.pbData, out.cbData);
    } catch (...) {
        LocalFree(out.pbData);
        throw;
    }
    LocalFree(out.pbData);
    return std::string(kProtectedSecretMarker) + text;
}

std::optional<std::string> SystemPlatform::unprotectSecret(std::string_view stored) {
    if (!IsProtectedSecret(stored)) {
        return std::nullopt;
    }
    auto bytes = FromBase64(stored.substr(kProtectedSecretMarker.size()));
    if (!bytes) {
        return std::nullopt;
    }
    DATA_BLOB in{static_cast<DWORD>(bytes->size()), bytes->data()};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        return std::nullopt;
    }
    std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

}  // namespace velmora::platform
