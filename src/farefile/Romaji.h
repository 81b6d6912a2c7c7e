#pragma once
// English stop names made from the Japanese name and its reading, as the
// tourism agency's guideline for multilingual signs (観光立国実現に向けた
// 多言語対応の改善・強化のためのガイドライン) writes place names: the
// proper-noun part in Hepburn romanisation, the common part translated
// (「東京駅」 Tokyo Station, 「日比谷公園」 Hibiya Park).
//
// The romanisation follows the guideline's practice for signs:
// - long vowels without macrons: おう, おお → o, うう → u, ああ → a, ええ → e
//   and a long mark ー dropped (Tōkyō → Tokyo); えい and いい stay (Meiji,
//   Niigata);
// - ん is n everywhere, before b, m and p too (Shinbashi, not Shimbashi), and
//   without an apostrophe before a vowel;
// - っ doubles the next consonant, and before ch gives t (Hatcho);
// - the kana are read as written: a reading gives は and へ as spoken, so
//   they are ha and he.
//
// The common parts, found at the end of the name only where the reading
// ends with their own reading (the table in Romaji.cpp):
// - translated and written after the proper noun: 駅 Station, 公園 Park,
//   病院 Hospital, 団地 Housing Complex, 小学校 Elementary School, 市役所
//   City Hall, 港 Port, ターミナル Terminal, 西口 West Exit, …;
// - a number of 丁目 as "2-chome" (絵鞆2丁目 Etomo 2-chome, 二丁目 too);
// - 前 and 入口 name a place by what it lies at: everything before them is
//   romanised as one proper noun, then -mae or Iriguchi (市役所前
//   Shiyakusho-mae, 絵鞆公園前 Etomo Koen-mae, 港南町入口 Konancho Iriguchi);
// - 十字街 is romanised as a word of its own (Jujigai); 橋, 町 and the like
//   stay part of the place name (Sueyoshibashi, Konancho).

#include <QString>

#include <optional>

namespace mirtos {

// The reading (hiragana or katakana) in Hepburn, the first letter a capital;
// digits and Latin letters are kept (full-width ones made half-width), a
// middle dot is a blank, anything else is left out.
QString hepburn(const QString &reading);

// The English name of stop `name` read `reading`; nothing when the reading
// is empty and the name is not Latin letters and digits already.
std::optional<QString> englishStopName(const QString &name, const QString &reading);

} // namespace mirtos
