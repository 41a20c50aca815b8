// windows.h comes first: the other system headers rely on it.
#include <windows.h>

#include <wincrypt.h>

#include <dpapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <stdexcept>
#include <string_view>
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

// The status a stopped run's processes end with.
constexpr UINT kStoppedStatus = 1;

// A started script's interpreter, and the job that holds it and every process it starts. The job
// does not end them when it is closed: a server outlives the launcher.
class JobProcess : public StartedProcess {
public:
    JobProcess(HANDLE process, HANDLE job) : process_(process), job_(job) {}
    ~JobProcess() override {
        CloseHandle(process_);
        if (job_) {
            CloseHandle(job_);
        }
    }
    JobProcess(const JobProcess&) = delete;
    JobProcess& operator=(const JobProcess&) = delete;
    std::optional<int> exitStatus() override {
        DWORD code = 0;
        if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process_, &code)) {
            return std::nullopt;
        }
        return static_cast<int>(code);
    }
    void stop() override {
        // Without a job (see runScript) only the interpreter can be ended.
        if (!job_ || !TerminateJobObject(job_, kStoppedStatus)) {
            TerminateProcess(process_, kStoppedStatus);
        }
    }
    std::vector<std::string> stillRunning() override;

private:
    HANDLE process_;
    HANDLE job_;  // null: none
};

bool SameName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// This process's environment with the variables set (NAME=value, names compared as Windows
// does, without regard to case), as CreateProcessW takes it.
std::wstring EnvironmentBlock(const std::vector<std::wstring>& set) {
    std::wstring block;
    if (wchar_t* own = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = own; *entry; entry += wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            // Entries such as "=C:=C:\game", the folders of the drives, start with "=".
            const std::wstring_view name = text.substr(0, text.find(L'=', 1));
            const bool replaced = std::any_of(set.begin(), set.end(), [&](const auto& variable) {
                return SameName(name, std::wstring_view(variable).substr(0, variable.find(L'=')));
            });
            if (!replaced) {
                block.append(text).push_back(L'\0');
            }
        }
        FreeEnvironmentStringsW(own);
    }
    for (const auto& variable : set) {
        block.append(variable).push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

// The job's live processes, by the names of their programs; without a job, the interpreter.
std::vector<std::string> JobProcess::stillRunning() {
    std::vector<DWORD> ids;
    if (job_) {
        // Room for more processes than any run has; the list says how many there are.
        std::vector<char> room(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + 1024 * sizeof(ULONG_PTR));
        auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(room.data());
        if (QueryInformationJobObject(job_, JobObjectBasicProcessIdList, list,
                                      static_cast<DWORD>(room.size()), nullptr) ||
            GetLastError() == ERROR_MORE_DATA) {
            for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
                ids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
            }
        } else if (!exitStatus()) {
            // The job cannot be asked: the interpreter, at least, is known to run.
            ids.push_back(GetProcessId(process_));
        }
    } else if (!exitStatus()) {
        ids.push_back(GetProcessId(process_));
    }
    std::vector<std::string> names;
    for (const DWORD id : ids) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
        if (!process && GetLastError() == ERROR_INVALID_PARAMETER) {
            continue;  // no such process: it has ended
        }
        std::wstring name = L"#" + std::to_wstring(id);  // one not ours to look at
        if (process) {
            DWORD code = 0;
            if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) {
                CloseHandle(process);
                continue;  // ended while the list was read
            }
            wchar_t path[MAX_PATH];
            DWORD length = MAX_PATH;
            if (QueryFullProcessImageNameW(process, 0, path, &length)) {
                const std::wstring full(path, length);
                name = full.substr(full.find_last_of(L"\\/") + 1);
            }
            CloseHandle(process);
        }
        names.push_back(Utf8(name));
    }
    return names;
}

// Starts the log of a new run with its header; whether it could.
bool StartLog(const std::filesystem::path& logFile, const std::string& header) {
    const HANDLE file = CreateFileW(logFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool whole =
        header.empty() ||
        (WriteFile(file, header.data(), static_cast<DWORD>(header.size()), &written, nullptr) &&
         written == header.size());
    CloseHandle(file);
    return whole;
}

}  // namespace

SystemPlatform::SystemPlatform(std::filesystem::path secretKeyFile)
    : secretKeyFile_(std::move(secretKeyFile)) {}

ShellOpenOutcome SystemPlatform::shellOpen(const ShellOpenRequest& request) {
    if (IsBatchScript(request.target)) {
        return runScript(request, {}, {}).outcome;
    }
    const int show = request.hidden ? SW_HIDE : SW_SHOWNORMAL;
    const std::wstring target = request.target.wstring();
    const std::wstring folder = request.workingFolder.wstring();
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(GetActiveWindow(), L"open", target.c_str(), nullptr,
                                                folder.empty() ? nullptr : folder.c_str(), show));
    return result > 32 ? ShellOpenOutcome::Started : ShellOpenOutcome::NotStarted;
}

// Windows runs the scripts itself: there is no Wine to set.
void SystemPlatform::setWineSettings(const WineSettings& settings) { wineSettings_ = settings; }

ScriptRun SystemPlatform::runScript(const ShellOpenRequest& request,
                                    const std::filesystem::path& logFile,
                                    const std::string& logHeader) {
    // Opened itself, the script would run with the registry's AutoRun commands and delayed
    // expansion in force, which can change the working folder or expand "!" in a password. The
    // interpreter is started instead, with switches that turn both off, and the script's name
    // reaches it through a variable of its environment. So does the log's name, for the
    // interpreter's own redirection, which appends to the header written here first.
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
    std::wstring commandLine = L"\"" + interpreter + L"\"";
    for (const std::string& argument : InterpreterArguments()) {
        commandLine += L" " + std::wstring(argument.begin(), argument.end());  // ASCII
    }
    std::error_code ec;
    if (!logFile.empty()) {
        std::filesystem::create_directories(logFile.parent_path(), ec);
    }
    std::string header = logHeader;
    if (!header.empty() && header.back() != '\n') {
        header += "\r\n";
    }
    header += "Interpreter: " + Utf8(interpreter) + "\r\n\r\n";
    // Windows refuses a quote in a name; one that got here anyway would end the quoted name.
    const bool logged = !logFile.empty() && logFile.wstring().find(L'"') == std::wstring::npos &&
                        StartLog(logFile, header);
    if (logged) {
        const std::wstring log(kLogVariable.begin(), kLogVariable.end());
        commandLine += L" >>%" + log + L"% 2>&1";
    }
    std::wstring environment = EnvironmentBlock(
        {std::wstring(kScriptVariable.begin(), kScriptVariable.end()) + L"=" + *script,
         std::wstring(kLogVariable.begin(), kLogVariable.end()) + L"=\"" + logFile.wstring() +
             L"\""});
    const std::wstring workingFolder = folder.wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = request.hidden ? SW_HIDE : SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    // Suspended until it is in its job, so that nothing it starts escapes the job.
    if (!CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | CREATE_NEW_CONSOLE | CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), workingFolder.empty() ? nullptr : workingFolder.c_str(),
                        &startup, &started)) {
        return {};
    }
    // A launcher that itself runs in a job that allows no other (before Windows 8) runs the script
    // without one: stopping it then ends the interpreter alone.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job && !AssignProcessToJobObject(job, started.hProcess)) {
        CloseHandle(job);
        job = nullptr;
    }
    if (ResumeThread(started.hThread) == static_cast<DWORD>(-1)) {
        TerminateProcess(started.hProcess, kStoppedStatus);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        if (job) {
            CloseHandle(job);
        }
        return {};
    }
    CloseHandle(started.hThread);
    return {ShellOpenOutcome::Started, std::make_shared<JobProcess>(started.hProcess, job),
            logged ? logFile : std::filesystem::path()};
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

PlatformText SystemPlatform::cyrillicCodePageAdvice() {
    return {"AdviceCyrillicWindows",
            "Windows gives programs such text only when its language for non-Unicode programs is "
            "Russian or another language written in Cyrillic: Settings, Time & Language, "
            "Language & region, Administrative language settings, Change system locale."};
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
