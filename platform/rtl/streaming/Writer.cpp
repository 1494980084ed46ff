/*
 * Turns a component tree into form text: an object block per component, holding its properties,
 * then its children's blocks, then an end line. WriteComponentText walks the tree depth first on
 * its own stack, and the helpers append to one shared string at the nesting level they are given.
 * Property values come from the getters in the class's property table. A component carries
 * csWriting while its block is open.
 */
#include "Chars.h"
#include "Streaming.h"

#include "FileIO.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Classes {

namespace {

using Formtext::IsPlainChar;

// A string longer than this goes on continuation lines, this many bytes a line.
constexpr std::size_t StringLineBytes = 64;

void AppendDecimal(std::string& out, std::int64_t v) {
  char buf[24];
  // The error code can go unread: the longest 64-bit value, -9223372036854775808, takes 20
  // characters and the buffer holds 24.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

void AppendIndent(std::string& out, std::size_t level) { out.append(2 * level, ' '); }

// The bytes as form-text parts: printable runs quoted, everything else as #nnn.
void AppendStringParts(std::string& out, std::string_view bytes) {
  TFormStringParts parts(out);
  for (std::size_t at = 0; at < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (!IsPlainChar(c)) {
      parts.Code(c);
      ++at;
      continue;
    }
    std::size_t end = at + 1;
    while (end < bytes.size() && IsPlainChar(static_cast<unsigned char>(bytes[end]))) ++end;
    parts.Run(bytes.substr(at, end - at));
    at = end;
  }
  parts.Close();
}

// Follows "Name = "; continuation lines are indented at `level`.
void AppendStringValue(std::string& out, std::string_view value, std::size_t level) {
  if (value.empty()) {
    out += "''";
    return;
  }
  if (value.size() <= StringLineBytes) {
    AppendStringParts(out, value);
    return;
  }
  // A value of 130 bytes gives pieces of 64, 64 and 2. The first starts on a fresh line after
  // "Name =", and " +" goes before each later line break to join the pieces.
  for (std::size_t at = 0; at < value.size(); at += StringLineBytes) {
    out += at == 0 ? "\n" : " +\n";
    AppendIndent(out, level);
    AppendStringParts(out, value.substr(at, StringLineBytes));
  }
}

void AppendProperties(std::string& out, const TComponent& comp, std::size_t level) {
  for (const TPropInfo* p : comp.ClassType().Properties()) {
    if (!p->Stored) continue;
    if (p->Kind == TTypeKind::tkString) {
      if (!p->GetStr) continue;
      const AnsiString value = p->GetStr(comp);
      AppendIndent(out, level);
      out.append(p->Name).append(" = ");
      AppendStringValue(out, value.str(), level + 1);
    } else {
      if (!p->GetOrd) continue;
      const std::int64_t value = p->GetOrd(comp);
      // A value equal to its declared default is left out, so a changed default also changes what
      // an omitted line means. Strings have no such test: an empty one is written as ''.
      if (p->HasDefault && value == p->Default) continue;
      AppendIndent(out, level);
      out.append(p->Name).append(" = ");
      if (p->Kind == TTypeKind::tkBoolean)
        out += value ? "True" : "False";
      else
        AppendDecimal(out, value);
    }
    out += '\n';
  }
}

void AppendHeader(std::string& out, const TComponent& comp, std::size_t level) {
  AppendIndent(out, level);
  out += "object ";
  if (!comp.Name().IsEmpty()) out.append(comp.Name().str()).append(": ");
  out.append(comp.ClassType().ClassName()).append("\n");
}

}  // namespace

AnsiString WriteComponentText(const TComponent& root) {
  struct TFrame {
    TComponent* Component;
    int NextChild;
  };
  std::vector<TFrame> stack;
  struct TClearWriting {
    std::vector<TFrame>& Stack;
    // Runs on every exit. After a normal walk the stack is empty; after an exception it clears the
    // flag on the components still open.
    ~TClearWriting() {
      for (TFrame& f : Stack) f.Component->SetState(csWriting, false);
    }
  } clearOnExit{stack};

  std::string out;
  auto open = [&](TComponent& comp) {
    // Pushed before the flag is set, so that a component with csWriting is already on the stack
    // the cleanup walks. The size after the push gives the levels: the root's header at 0, its
    // properties at 1.
    stack.push_back({&comp, 0});
    comp.SetState(csWriting, true);
    AppendHeader(out, comp, stack.size() - 1);
    AppendProperties(out, comp, stack.size());
  };
  open(const_cast<TComponent&>(root));  // writing only flags the component; its values stay
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.NextChild < top.Component->ComponentCount()) {
      // NextChild advances before open pushes a frame. That push may move the stack's storage, so
      // `top` must not be used after this call.
      open(*top.Component->Components(top.NextChild++));
    } else {
      AppendIndent(out, stack.size() - 1);
      out += "end\n";
      top.Component->SetState(csWriting, false);
      stack.pop_back();
    }
  }
  return AnsiString(std::move(out));
}

void WriteComponentFile(const TComponent& root, const AnsiString& path) {
  // The whole text is built first, so an exception while reading properties comes before the file
  // is touched.
  const AnsiString text = WriteComponentText(root);
  Fileio::WriteWholeFile(path, text.str());
}

}  // namespace Classes
