// The tests' system interface on Windows, through the Win32 API. Only code
// for Windows belongs here.
#include <cstdio>

#include "test_platform.h"
#include "windows/windows_support.h"

namespace {

// One argument as the C runtime's command-line parser reads it back:
// quoted when it holds a blank or a quote (or is empty), backslashes
// doubled where a quote follows them.
std::wstring quoted(const std::wstring& a) {
    if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) return a;
    std::wstring q = L"\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < a.size() && a[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == a.size()) {
            q.append(backslashes * 2, L'\\');
            break;
        }
        if (a[i] == L'"')
            q.append(backslashes * 2 + 1, L'\\');
        else
            q.append(backslashes, L'\\');
        q += a[i];
    }
    return q + L"\"";
}

// An inheritable handle to a new temporary file, removed when closed.
HANDLE capture_file() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    static unsigned counter = 0;
    std::wstring path = wide(make_temp_dir()) + L"\\capture-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(++counter);
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// Everything written to a capture file, read back from its start.
std::string captured(HANDLE file) {
    std::string s;
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) return s;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(file, buf, sizeof buf, &got, nullptr) && got > 0) s.append(buf, got);
    return s;
}

}  // namespace

ChildResult run_child(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                      int timeout_seconds) {
    return run_child_with_flags(program, args, input, timeout_seconds, 0);
}

namespace {

// One try at running the child; `launch_error` says why it did not start.
ChildResult try_child(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                      int timeout_seconds, DWORD creation_flags, HANDLE standard_output) {
    ChildResult r;
    // Standard input is a pipe that already holds the input, closed behind
    // it; standard output and standard error go to files, which never fill
    // up and so never block the child.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in_read = nullptr, in_write = nullptr;
    if (!CreatePipe(&in_read, &in_write, &inherit, static_cast<DWORD>(input.size() + 4096))) {
        r.launch_error = "CreatePipe failed, error " + std::to_string(GetLastError());
        return r;
    }
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    DWORD written = 0;
    bool ok =
        input.empty() || (WriteFile(in_write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr) &&
                          written == input.size());
    CloseHandle(in_write);
    bool collect = standard_output == nullptr;
    HANDLE out = collect ? capture_file() : standard_output;
    HANDLE err = collect ? capture_file() : standard_output;
    if (!ok || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        r.launch_error = std::string(ok ? "a capture file could not be made" : "the input could not be written") +
                         ", error " + std::to_string(GetLastError());
        CloseHandle(in_read);
        for (HANDLE h : {out, err})
            if (collect && h != INVALID_HANDLE_VALUE) CloseHandle(h);
        return r;
    }

    std::wstring command = quoted(wide(program));
    for (const std::string& a : args) command += L" " + quoted(wide(a));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::wstring application = wide(program);
    if (CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, TRUE, creation_flags, nullptr, nullptr,
                       &startup, &process)) {
        r.started = true;
        CloseHandle(process.hThread);
        if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout_seconds) * 1000) == WAIT_TIMEOUT) {
            r.timed_out = true;
            TerminateProcess(process.hProcess, 0xDEAD);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        r.exit_code = code;
        CloseHandle(process.hProcess);
        if (collect) {
            r.out = captured(out);
            r.err = captured(err);
        }
    } else {
        r.launch_error = "CreateProcessW failed, error " + std::to_string(GetLastError());
    }
    CloseHandle(in_read);
    if (collect)
        for (HANDLE h : {out, err}) CloseHandle(h);
    return r;
}

}  // namespace

ChildResult run_child_with_flags(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& input, int timeout_seconds, DWORD creation_flags,
                                 HANDLE standard_output) {
    // A child that could not be started never ran, so trying again changes
    // nothing the test looks at. Under wine a start now and then fails
    // for a moment (seen once in a few thousand runs); a few more tries, a
    // little apart, ride that out, and the last failure is reported.
    ChildResult r;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) Sleep(static_cast<DWORD>(200 * attempt));
        r = try_child(program, args, input, timeout_seconds, creation_flags, standard_output);
        if (r.started) break;
        std::fprintf(stderr, "note: %s did not start (%s)%s\n", program.c_str(), r.launch_error.c_str(),
                     attempt < 4 ? ", trying again" : "");
    }
    return r;
}

std::string program_binary_path(const std::string& program) {
    // The programs sit next to the test program.
    wchar_t self[32768];
    DWORD n = GetModuleFileNameW(nullptr, self, 32768);
    std::wstring dir(self, n);
    dir.resize(dir.find_last_of(L"\\/") + 1);
    return narrow(dir) + program + ".exe";
}

std::string make_temp_dir() {
    static std::string dir = [] {
        wchar_t base[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, base);
        std::wstring d = std::wstring(base, n) + L"krel-tests-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                         std::to_wstring(GetTickCount64());
        CreateDirectoryW(d.c_str(), nullptr);
        return narrow(d);
    }();
    return dir;
}

const char* stdout_line_end() { return "\r\n"; }

GuardedBytes obtain_guarded_bytes(size_t size) {
    GuardedBytes g;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t page = info.dwPageSize;
    size_t pages = (size + page - 1) / page + 1;
    if (pages < 2) pages = 2;
    void* m = VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (m == nullptr) return g;
    g.base = m;
    g.length = pages * page;
    uint8_t* guard = static_cast<uint8_t*>(m) + (pages - 1) * page;
    DWORD old;
    VirtualProtect(guard, page, PAGE_NOACCESS, &old);
    g.data = guard - size;
    return g;
}

void release_guarded_bytes(const GuardedBytes& bytes) {
    if (bytes.base != nullptr) VirtualFree(bytes.base, 0, MEM_RELEASE);
}
