/*
 * Declares the conversion of code page 437 bytes to Unicode code points and their UTF-8 encoding,
 * which the headless read-back uses to turn cells into text. It also names the box-drawing bytes
 * the screens draw frames with.
 */
#pragma once
// Code page 437 shown as Unicode.
#include <array>
#include <cstdint>
#include <string>

namespace calc {

char32_t cp437ToUnicode(std::uint8_t code);
std::string toUtf8(char32_t codepoint);

// Frame characters the screens draw with.
namespace glyph {
// Plain chars, so they can be placed directly in strings passed to writeText; the trailing numbers
// are the byte values.
inline constexpr char Vertical = '\xB3';        // 179
inline constexpr char DoubleVertical = '\xBA';  // 186
inline constexpr char DoubleTopRight = '\xBB';  // 187
inline constexpr char DoubleBottomRight = '\xBC';  // 188
inline constexpr char TopRight = '\xBF';        // 191
inline constexpr char BottomLeft = '\xC0';      // 192
inline constexpr char JunctionUp = '\xC1';      // 193
inline constexpr char Horizontal = '\xC4';      // 196
inline constexpr char DoubleBottomLeft = '\xC8';  // 200
inline constexpr char DoubleTopLeft = '\xC9';   // 201
inline constexpr char DoubleHorizontal = '\xCD';  // 205
inline constexpr char BottomRight = '\xD9';     // 217
inline constexpr char TopLeft = '\xDA';         // 218
}  // namespace glyph

}  // namespace calc
