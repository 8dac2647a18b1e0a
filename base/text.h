#pragma once
// Small text helpers that every layer needs the same way.

#include <string>
#include <string_view>
#include <vector>

namespace base {

// The blanks of a command line or a batch file: space, tab, the line ends, VT and FF.
inline constexpr std::string_view kBlanks = " \t\r\n\v\f";
// The blanks a typed field may carry around its number: space, tab and the line ends.
inline constexpr std::string_view kFieldBlanks = " \t\r\n";

bool IsBlank(char c, std::string_view blanks = kBlanks);

// `s` without the blanks at either end.
std::string_view Trim(std::string_view s, std::string_view blanks = kBlanks);

// `s` in double quotes, as messages show a value the user gave.
std::string Quoted(std::string_view s);

// printf into a string, whatever its length.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
Format(const char* format, ...);

}  // namespace base

namespace base {

// `text` cut into lines of at most `width` characters, at blanks where there are any (a word
// longer than a line is cut where the line ends).
std::vector<std::string> WrapWords(std::string_view text, std::size_t width);

}  // namespace base
