/* A stand-in for the game's engine in the end-to-end test of the launch: appends to a file
   beside itself ("<its own path>.txt") three lines: its command line as the game reads it (the
   ANSI bytes), the same in UTF-8, and its working folder in UTF-8.

   Where a file "<its own path>.wait" is there, it then stays running, as a server does, until it
   is ended from outside, and shows that it still runs by appending a line to "<its own
   path>.beat" every 100 ms. */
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

/* The file beside this program whose name ends in the suffix. */
static int Beside(const wchar_t* self, const wchar_t* suffix, wchar_t* name) {
    if (lstrlenW(self) + lstrlenW(suffix) >= MAX_PATH + 8) {
        return 0;
    }
    lstrcpyW(name, self);
    lstrcatW(name, suffix);
    return 1;
}

static void Beat(const wchar_t* self) {
    wchar_t name[MAX_PATH + 8];
    if (!Beside(self, L".beat", name)) {
        return;
    }
    for (;;) {
        HANDLE beat = CreateFileW(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (beat != INVALID_HANDLE_VALUE) {
            Put(beat, "beat\n", 5);
            CloseHandle(beat);
        }
        Sleep(100);
    }
}

int main(void) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return 1;
    }
    wchar_t record[MAX_PATH + 8];
    wchar_t wait[MAX_PATH + 8];
    if (!Beside(self, L".txt", record) || !Beside(self, L".wait", wait)) {
        return 1;
    }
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
    if (GetFileAttributesW(wait) != INVALID_FILE_ATTRIBUTES) {
        Beat(self);
    }
    return 0;
}
