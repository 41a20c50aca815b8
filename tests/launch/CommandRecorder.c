/* A stand-in for the game's engine in the end-to-end test of the launch: appends to a file
   beside itself ("<its own path>.txt") three lines: its command line as the game reads it (the
   ANSI bytes), the same in UTF-8, and its working folder in UTF-8. */
#include <windows.h>

static void Put(HANDLE file, const char* bytes, int size) {
    DWORD written = 0;
    WriteFile(file, bytes, (DWORD)size, &written, NULL);
}

static void PutWide(HANDLE file, const wchar_t* text) {
    char utf8[32768];
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    if (size > 0) {
        Put(file, utf8, size - 1);
    }
    Put(file, "\n", 1);
}

int main(void) {
    wchar_t record[MAX_PATH + 8];
    const DWORD length = GetModuleFileNameW(NULL, record, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return 1;
    }
    lstrcatW(record, L".txt");
    HANDLE file = CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    const char* ansi = GetCommandLineA();
    Put(file, ansi, lstrlenA(ansi));
    Put(file, "\n", 1);
    PutWide(file, GetCommandLineW());
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    PutWide(file, folder);
    CloseHandle(file);
    return 0;
}
