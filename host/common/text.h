// Text between the programs' wide strings and the 8-bit texts of files, consoles and dialogs.
#pragma once

#include <string>

// UTF-8.
std::string narrow(const std::wstring& text);
std::wstring widen(const std::string& text);
