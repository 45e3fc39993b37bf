// What only the Windows tests use: UTF-8 and UTF-16 texts (well-formed
// texts only), and children started with creation flags of their own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "test_platform.h"

inline std::wstring wide(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

inline std::string narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// run_child with these process creation flags (DETACHED_PROCESS: a child
// without a console) and, when `standard_output` is given, that handle (an
// inheritable one) as the child's standard output and standard error
// instead of collecting them.
ChildResult run_child_with_flags(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& input, int timeout_seconds, DWORD creation_flags,
                                 HANDLE standard_output = nullptr);
