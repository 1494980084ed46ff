// The INI document against a plain reference: the same reading and writing rules, with a linear
// search for every section and key instead of the index, the in-order chain and the packed lines.
#include "ini/Document.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Inifiles::Detail::TDocument;

// Only ASCII letters fold. Bytes 0xC4 and 0xE4 stay different names, whatever the locale.
std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The result is a view into the caller's text and must not outlive it. Only blanks and tabs are
// cut.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Decoded(std::string_view v) {
  // A lone quote is too short to be a pair and is returned as it is.
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::string(v);
  std::string out;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    // The escaped character must lie before the closing quote, hence i + 2. In "a\" the backslash
    // is the last character inside and stays. An unknown escape such as \t also keeps its
    // backslash.
    if (v[i] == '\\' && i + 2 < v.size() && (v[i + 1] == '\\' || v[i + 1] == 'r' || v[i + 1] == 'n')) {
      out += v[i + 1] == '\\' ? '\\' : v[i + 1] == 'r' ? '\r' : '\n';
      ++i;
    } else {
      out += v[i];
    }
  }
  return out;
}

std::string Encoded(std::string_view v) {
  const bool quoted = v.size() >= 2 && v.front() == '"' && v.back() == '"';
  // Three kinds of value need quotes to survive trimming and Decoded: those with line breaks,
  // those with a blank or tab at either end, and those already wrapped in quotes. So "q" is stored
  // as ""q"", and Decoded takes off just the outer pair.
  const bool blankEnds = !v.empty() && (Trimmed(v).size() != v.size());
  if (v.find_first_of("\r\n") == std::string_view::npos && !blankEnds && !quoted) return std::string(v);
  std::string out = "\"";
  // Backslashes are doubled only inside quotes; back\slash is stored bare and comes back
  // unchanged.
  for (char c : v) out += c == '\\' ? "\\\\" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return out + '"';
}

// The rules of IniFiles.h, plainly: every line kept as a string, every search linear.
class TReference {
 public:
  // Splits the text into lines and files each key line under its section. Lines before the first
  // header belong to no section and are only carried along for Render.
  explicit TReference(std::string_view text) {
    std::size_t section = NoSection;
    for (std::size_t pos = 0; pos < text.size();) {
      std::size_t end = pos;
      while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
      TLine line{std::string(text.substr(pos, end - pos)), false};
      const std::string_view t = Trimmed(line.Text);
      // Text after the bracket is ignored, so "[s2]tail" opens s2. "[s3" has no closing bracket
      // and is an ordinary line, which leaves the current section open.
      const std::size_t close = t.find(']');
      if (!t.empty() && t[0] == '[' && close != std::string_view::npos) {
        const std::string name(Trimmed(t.substr(1, close - 1)));
        // The search ignores case, so "[ S1 ]" after "[s1]" counts as a repeat.
        section = FindSection(name);
        if (section == NoSection) {
          FSections.push_back({name, FLines.size(), {}, {}});
          section = FSections.size() - 1;
        } else {
          section = NoSection;  // a repeat: its lines mean nothing
        }
      } else if (section != NoSection && !t.empty() && t[0] != ';' && t[0] != '#' &&
                 line.Text.find('=') != std::string::npos) {
        line.Key = true;
        // The line is appended just below, so the current size is the index it will get.
        FSections[section].Keys.push_back(FLines.size());
      }
      FLines.push_back(line);
      // CR LF is one break, and a lone CR or LF is one too. A break at the very end of the text
      // adds no empty line.
      pos = (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? end + 2 : end + 1;
    }
    // These counts divide what was read from what Write appends later; Render relies on them to
    // place the added lines.
    FReadLines = FLines.size();
    FReadSections = FSections.size();
  }

  std::optional<std::string> Find(std::string_view section, std::string_view key) const {
    const std::size_t s = FindSection(section);
    if (s == NoSection) return std::nullopt;
    const std::size_t line = FindKey(s, key);
    if (line == NoSection) return std::nullopt;
    const std::string& text = FLines[line].Text;
    // The value is cut at the first '=' and trimmed but not decoded: "k4 == 4" gives "= 4", and
    // quotes stay on.
    return std::string(Trimmed(std::string_view(text).substr(text.find('=') + 1)));
  }

  void Write(std::string_view section, std::string_view key, std::string_view value) {
    std::size_t s = FindSection(section);
    if (s == NoSection) {
      // The header goes to the end of FLines, past FReadLines, so Render's first loop does not
      // print it.
      FLines.push_back({"[" + std::string(section) + "]", false});
      FSections.push_back({std::string(section), FLines.size() - 1, {}, {}});
      s = FSections.size() - 1;
    }
    const std::size_t line = FindKey(s, key);
    if (line != NoSection) {
      std::string& text = FLines[line].Text;
      // An equal value leaves the line's bytes alone: writing "two" over " K1 = two " keeps its
      // blanks. Find returns the stored form, so it is decoded before comparing.
      if (Decoded(*Find(section, key)) == value) return;
      // The name keeps the spelling in the file, trimmed: writing "v" to key3 turns "KEY3 =x" into
      // "KEY3=v".
      text = std::string(KeyOf(text)) + "=" + Encoded(value);
      return;
    }
    FLines.push_back({std::string(key) + "=" + Encoded(value), true});
    // A new key goes to Added and not to Keys, since the last entry of Keys is where Render
    // anchors the additions.
    FSections[s].Added.push_back(FLines.size() - 1);
  }

  std::vector<std::string> KeyNames(std::string_view section) const {
    std::vector<std::string> out;
    const std::size_t s = FindSection(section);
    if (s == NoSection) return out;
    // A copy, with read lines before added ones. A line is listed only if FindKey answers with it,
    // so of "k1=v1" and " K1 = two " only k1 appears.
    auto lines = FSections[s].Keys;
    lines.insert(lines.end(), FSections[s].Added.begin(), FSections[s].Added.end());
    for (std::size_t line : lines)
      if (FindKey(s, KeyOf(FLines[line].Text)) == line) out.emplace_back(KeyOf(FLines[line].Text));
    return out;
  }

  std::vector<std::string> SectionNames() const {
    std::vector<std::string> out;
    for (const TSection& s : FSections) out.push_back(s.Name);
    return out;
  }

  // Lines as read, each section's added keys after its last key line as read (or its header),
  // then the sections that writing added.
  std::string Render() const {
    std::string out;
    for (std::size_t i = 0; i < FReadLines; ++i) {
      // Every line goes out with CR LF, whatever break it was read with and even if the last one
      // had none.
      out += FLines[i].Text + "\r\n";
      for (std::size_t s = 0; s < FReadSections; ++s) {
        // With [s1], k1=v1 and ;c read, an added k2 lands between k1=v1 and ;c. A repeated key
        // line counts as an anchor too.
        const std::size_t anchor = FSections[s].Keys.empty() ? FSections[s].Header : FSections[s].Keys.back();
        if (anchor == i)
          for (std::size_t added : FSections[s].Added) out += FLines[added].Text + "\r\n";
      }
    }
    for (std::size_t s = FReadSections; s < FSections.size(); ++s) {
      out += FLines[FSections[s].Header].Text + "\r\n";
      for (std::size_t added : FSections[s].Added) out += FLines[added].Text + "\r\n";
    }
    return out;
  }

  // The keys of the section's key lines as read, in file order.
  std::vector<std::string> KeysAsRead(std::size_t s) const {
    std::vector<std::string> out;
    // Repeats are kept, unlike in KeyNames, so a caller can walk the section exactly as the file
    // lays it out.
    for (std::size_t line : FSections[s].Keys) out.emplace_back(KeyOf(FLines[line].Text));
    return out;
  }
  bool HasSection(std::string_view name) const { return FindSection(name) != NoSection; }
  std::size_t SectionCount() const { return FSections.size(); }
  const std::string& SectionName(std::size_t s) const { return FSections[s].Name; }

 private:
  // Also stands for "no such line" in FindKey.
  static constexpr std::size_t NoSection = static_cast<std::size_t>(-1);
  struct TLine {
    std::string Text;
    bool Key;
  };
  struct TSection {
    std::string Name;
    // Index into FLines, as in the two lists below. Indices stay good when Write makes the vector
    // grow, where pointers would not.
    std::size_t Header;
    std::vector<std::size_t> Keys;   // key lines as read
    std::vector<std::size_t> Added;  // key lines that writing added
  };

  // Called on key lines, which hold an '='. The name may be empty, as in "=empty key".
  static std::string_view KeyOf(std::string_view text) { return Trimmed(text.substr(0, text.find('='))); }

  std::size_t FindSection(std::string_view name) const {
    for (std::size_t s = 0; s < FSections.size(); ++s)
      if (Lowered(FSections[s].Name) == Lowered(name)) return s;
    return NoSection;
  }
  std::size_t FindKey(std::size_t s, std::string_view key) const {
    // The first match wins, with read lines ahead of added ones, so a repeated key answers with
    // its earliest line.
    for (std::size_t line : FSections[s].Keys)
      if (Lowered(KeyOf(FLines[line].Text)) == Lowered(key)) return line;
    for (std::size_t line : FSections[s].Added)
      if (Lowered(KeyOf(FLines[line].Text)) == Lowered(key)) return line;
    return NoSection;
  }

  std::vector<TLine> FLines;
  std::vector<TSection> FSections;
  std::size_t FReadLines = 0, FReadSections = 0;
};

std::vector<std::string> Names(const Classes::TStringList& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.str());
  return out;
}

// Pairs that differ only in case make the random operations hit the same section or key under two
// spellings.
const char* const Sections[] = {"s1", "S1", "s2", "s3", "Sect"};
const char* const Keys[] = {"k1", "K1", "k2", "key3", "KEY3", "k4", "sdxBtnOK", "sdxbtnok", "a b"};
// These reach each reason for quoting in Encoded, and also values that must stay bare, such as
// "x=y" and the one with a backslash.
const char* const Values[] = {"", "v", "Abbrechen", " lead", "trail ", "a\nb", "c\r\nd", "\"q\"", "back\\slash", "x=y"};

std::string RandomDocument(std::mt19937& rng) {
  const std::string pieces[] = {"[s1]",           "[ S1 ]",       "[s2]tail", "[s3",      "[Sect]",     "k1=v1",
                                " K1 = two ",     "k2=\"a\\nb\"", "key3=",    "KEY3 =x",  "k4 == 4",    ";k1=c",
                                "#k2=c",          "  ;c",         "",         "noequals", "=empty key", "sdxBtnOK=OK",
                                "sdxbtnOK=again", "a b = c d"};
  const char* const ends[] = {"\r\n", "\n", "\r"};
  std::string out;
  // From 0 to 39 lines, so the empty document comes up too.
  const std::size_t lines = rng() % 40;
  for (std::size_t i = 0; i < lines; ++i) {
    out += pieces[rng() % std::size(pieces)];
    // Breaks are mixed within one document, and the last line goes without one about half the
    // time.
    if (i + 1 < lines || rng() % 2) out += ends[rng() % 3];
  }
  return out;
}

// Random documents, each read (half of them first key by key in file order, the component's way)
// and written at random, every answer and the written bytes compared with the reference's.
TEST(IniDocument, ReadsWritesListsAndRendersAsThePlainRules) {
  std::mt19937 rng(29);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomDocument(rng);
    TDocument doc{std::string(text)};
    TReference ref(text);
    SCOPED_TRACE("document: " + text);
    if (rng() % 2 && ref.SectionCount() > 0) {
      const std::size_t s = rng() % ref.SectionCount();
      for (const std::string& key : ref.KeysAsRead(s)) {
        const auto got = doc.FindValue(ref.SectionName(s), key);
        ASSERT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, ref.Find(ref.SectionName(s), key)) << key;
      }
    }
    for (int op = 0; op < 12; ++op) {
      const char* section = Sections[rng() % std::size(Sections)];
      const char* key = Keys[rng() % std::size(Keys)];
      if (rng() % 3 == 0) {
        const char* value = Values[rng() % std::size(Values)];
        doc.Write(section, key, value);
        ref.Write(section, key, value);
      } else {
        const auto got = doc.FindValue(section, key);
        ASSERT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, ref.Find(section, key))
            << section << " / " << key;
      }
    }
    ASSERT_EQ(doc.Render().Text(), ref.Render());
    Classes::TStringList names;
    doc.SectionNames(names);
    ASSERT_EQ(Names(names), ref.SectionNames());
    for (const char* section : Sections) {
      doc.KeyNames(section, names);
      ASSERT_EQ(Names(names), ref.KeyNames(section)) << section;
      EXPECT_EQ(doc.HasSection(section), ref.HasSection(section)) << section;
    }
  }
}

// A save's way through a big section: every line rewritten in order (runs of written lines that
// fill several blocks of written texts), then some rewritten again, keys added, one value quoted;
// the bytes are the reference's.
TEST(IniDocument, RewrittenRunsRenderAsThePlainRules) {
  std::string text = "; head\r\n[big]\r\n";
  for (int i = 0; i < 3000; ++i)
    text += "Key" + std::to_string(i) + " = " + std::to_string(i) + (i % 7 ? "\r\n" : "\n");
  text += "[tail]\r\nx=1";
  TDocument doc{std::string(text)};
  TReference ref(text);
  auto write = [&](const std::string& section, const std::string& key, const std::string& value) {
    doc.Write(section, key, value);
    ref.Write(section, key, value);
  };
  for (int i = 0; i < 3000; ++i) write("big", "key" + std::to_string(i), std::string(20, 'v') + std::to_string(i));
  const TDocument::TRendered inOrder = doc.Render();
  ASSERT_EQ(inOrder.Text(), ref.Render());
  // The head, a run for each block of written texts, the tail and the last line's CR LF: nothing
  // was copied to render them.
  EXPECT_LE(inOrder.Pieces.size(), 8u);
  EXPECT_FALSE(inOrder.Joined);
  for (int i = 0; i < 3000; i += 3) write("BIG", "Key" + std::to_string(i), "again " + std::to_string(i));
  write("big", "Key5", " quoted\r\n");
  write("big", "added", "new");
  write("tail", "x", "2");
  write("more", "y", "3");
  // Every third line rewritten apart from its neighbours: too many pieces, so one joined.
  const TDocument::TRendered scattered = doc.Render();
  ASSERT_EQ(scattered.Text(), ref.Render());
  EXPECT_EQ(scattered.Pieces.size(), 1u);
  EXPECT_TRUE(scattered.Joined);
}

// A section longer than the in-order chain holds, read in file order, then out of it: the chain
// gives way to the index midway, and a key repeated at the end still answers with its first line.
TEST(IniDocument, LongSectionReadInOrderThenOutOfOrder) {
  std::string text = "[big]\r\n";
  for (int i = 0; i < 5000; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
  // Key17 was written above with 17 * 7, so the first loop must get 119 for it and not "repeat".
  text += "key17=repeat\r\n";
  const TDocument doc{std::string(text)};
  for (int i = 0; i < 5000; ++i) {
    const auto got = doc.FindValue("big", "KEY" + std::to_string(i));
    ASSERT_TRUE(got.has_value()) << i;
    ASSERT_EQ(*got, std::to_string(i * 7)) << i;
  }
  // Goes backwards in steps of seven, from 4999 down to 1, so no lookup is for the line after the
  // previous one.
  for (int i = 4999; i >= 0; i -= 7) {
    const auto got = doc.FindValue("BIG", "key" + std::to_string(i));
    ASSERT_TRUE(got.has_value()) << i;
    ASSERT_EQ(*got, std::to_string(i * 7)) << i;
  }
  // One past the last key, so the search must come back empty.
  EXPECT_FALSE(doc.FindValue("big", "Key5000").has_value());
}

}  // namespace

namespace {

// One key rewritten many times leaves old texts behind; the document compacts them away while
// every other written line keeps its text.
TEST(IniDocument, ManyRewritesOfOneKeyKeepEveryWrittenLine) {
  TDocument doc{std::string("[s]\r\nkeep=1\r\nk=0\r\n")};
  doc.Write("s", "added", "stays");
  doc.Write("new", "x", "y");
  const std::string filler(100, 'f');
  for (int i = 0; i < 20000; ++i) doc.Write("s", "k", filler + std::to_string(i));
  ASSERT_TRUE(doc.FindValue("s", "k").has_value());
  EXPECT_EQ(*doc.FindValue("s", "k"), filler + "19999");
  EXPECT_EQ(doc.Render().Text(), "[s]\r\nkeep=1\r\nk=" + filler + "19999\r\nadded=stays\r\n[new]\r\nx=y\r\n");
}

}  // namespace
