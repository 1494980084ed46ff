/*
 * Builds a component tree from form text in one pass over the tokens. A stack holds the objects
 * still open: 'object' creates a component and pushes it, 'end' pops it, and a property sets a
 * value on the one at the top, so the tree is complete when the stack is empty. FRoot owns the
 * tree until then, and a throw on the way destroys it. After the last 'end' the components are
 * told that loading is over, and the root passes to the caller.
 */
#include "Lexer.h"
#include "Streaming.h"

#include "FileIO.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Classes {

namespace {

using namespace Formtext;

// a == b, inline: property names are a few dozen bytes, which eight-byte words compare in a few
// steps, where the C library's memcmp is a call per property.
bool SameBytes(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  // Below eight bytes a word load would run past the end of the view.
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  // For n = 20 the loop compares the words at 0 and 8, and the last word starts at 12. For n = 16
  // it stops after the word at 0, and the last one starts at 8 with no overlap.
  for (std::size_t i = 0; i + 8 < n; i += 8)
    if (word(a.data() + i) != word(b.data() + i)) return false;
  return word(a.data() + n - 8) == word(b.data() + n - 8);  // the last eight, overlapping
}

std::string ObjectTitle(const TComponent& comp) {
  std::string title = comp.Name().IsEmpty() ? std::string() : comp.Name().str() + ": ";
  return title + comp.ClassType().ClassName();
}

class TFormReader {
 public:
  TFormReader(std::string_view text, TComponent* owner) : FLexer(text), FOwner(owner) {}

  TComponent* Read() {
    const TToken first = Next();
    if (!IsKeyword(first, "object")) Fail(first.Pos, "expected 'object', found " + Describe(first));
    OpenObject(first);
    while (!FStack.empty()) {
      TToken t = Next();
      TFrame& top = FStack.back();
      // Both keywords are identifiers too, so they must be tested before the property branch.
      if (IsKeyword(t, "end")) {
        FStack.pop_back();
      } else if (IsKeyword(t, "object")) {
        // Set before OpenObject, whose push can move the frames and leave `top` dangling. From
        // here on this object takes no more properties.
        top.HasChildren = true;
        OpenObject(t);
      } else if (t.Kind == TTokenKind::Ident && !top.HasChildren) {
        ReadProperty(t);
      } else if (t.Kind == TTokenKind::EndOfInput) {
        Fail(t.Pos, "end of input inside object " + ObjectTitle(*top.Component) + " begun at line " +
                        std::to_string(FLexer.LineOf(top.Begun)) + "; expected 'end'");
      } else {
        Fail(t.Pos,
             std::string(top.HasChildren ? "expected 'object' or 'end'" : "expected a property, 'object' or 'end'") +
                 ", found " + Describe(t));
      }
    }
    const TToken rest = Next();
    if (rest.Kind != TTokenKind::EndOfInput)
      Fail(rest.Pos, "unexpected " + Describe(rest) + " after the root object's 'end'");

    // Two passes, so that every component has left csReading before the first Loaded runs and may
    // look at the others. Both go in creation order, an object before those nested in it. FRoot is
    // released last: if a Loaded throws, the tree is still destroyed.
    for (TComponent* c : FRead) c->SetState(csReading, false);
    for (TComponent* c : FRead) c->Loaded();
    return FRoot.release();
  }

 private:
  struct TFrame {
    TComponent* Component;
    TPos Begun;
    bool HasChildren;
    const TMetaClass* Meta;        // the component's class, asked once
    bool NamesUnique;              // Meta->PropertyNamesUnique()
    std::size_t NextProperty = 0;  // where in Properties() the next property is looked for first
  };

  // The property `name` of the object being read. A stored form holds its properties in
  // published order, less those left at their defaults, so the few after the last one found are
  // tried (spelt exactly) before the index, whose caseless hash costs more than the rest of
  // reading a property.
  const TPropInfo* FindProperty(std::string_view name) {
    // After a match at index 4 the next search tries 5 to 12. The first name tried is usually the
    // right one when the text follows published order.
    constexpr std::size_t Window = 8;
    TFrame& top = FStack.back();
    const TMetaClass& meta = *top.Meta;
    if (top.NamesUnique) {
      const std::span<const std::string_view> names = meta.PropertyNames();
      std::size_t& next = top.NextProperty;
      for (std::size_t i = next; i < names.size() && i < next + Window; ++i) {
        if (SameBytes(names[i], name)) {
          next = i + 1;
          return meta.Properties()[i];
        }
      }
    }
    // Reached for a name in another case, out of order or beyond the window. NextProperty stays as
    // it was, so the next search starts from the same place.
    return meta.FindProperty(name);
  }

  [[noreturn]] void Fail(TPos pos, std::string_view message) const { FLexer.Fail(pos, message); }

  TToken Next() {
    // The lexer already stands past a pending token, so that token has to be handed out first.
    if (FPending) {
      TToken t = std::move(*FPending);
      FPending.reset();
      return t;
    }
    return FLexer.Next();
  }

  TToken ExpectIdent(std::string_view what) {
    TToken t = Next();
    if (t.Kind != TTokenKind::Ident || IsReserved(t))
      Fail(t.Pos, "expected " + std::string(what) + ", found " + Describe(t));
    return t;
  }

  // Reads `Name: Class` or a class alone, creates the component under the innermost open object,
  // and pushes its frame. The depth is checked before anything is created.
  void OpenObject(const TToken& keyword) {
    if (FStack.size() >= static_cast<std::size_t>(MaxFormNesting))
      Fail(keyword.Pos, "objects nested deeper than " + std::to_string(MaxFormNesting) + " levels");
    TToken name = ExpectIdent("a component name or class name after 'object'");
    TToken cls;
    TToken colon = Next();
    if (IsSymbol(colon, ':')) {
      cls = ExpectIdent("a class name after ':'");
    } else {
      // Without a colon the first identifier was the class. In `object TPanel Width = 5` the token
      // read in search of the colon is Width, which belongs to the first property and is kept for
      // Next.
      FPending = std::move(colon);
      cls = std::move(name);
      name = TToken{};
    }

    const TMetaClass* meta = GetClass(cls.Text);
    if (!meta) Fail(cls.Pos, "class " + QuotedToken(cls.Text) + " not found");
    TComponent* parent = FStack.empty() ? FOwner : FStack.back().Component;
    TComponent* comp = nullptr;
    try {
      comp = meta->Create(parent);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      Fail(cls.Pos, "cannot create " + std::string(meta->ClassName()) + ": " + e.what());
    }
    if (!comp) Fail(cls.Pos, "cannot create " + std::string(meta->ClassName()));
    // Ownership is settled straight after creation, before any later step can throw. The second
    // test covers a component whose Create did not attach it to `parent`.
    if (FStack.empty()) {
      FRoot.reset(comp);
    } else if (comp->Owner() != parent) {
      parent->InsertComponent(comp);  // so that destroying the root on failure takes it along
    }
    // Set before the name and the properties, so that setters can tell a value being loaded from
    // one set later.
    comp->SetState(csLoading, true);
    comp->SetState(csReading, true);
    FRead.push_back(comp);
    // Asked of the component made, not taken from `meta`, so that properties are looked up in the
    // class it really has.
    const TMetaClass& made = comp->ClassType();
    FStack.push_back({comp, keyword.Pos, false, &made, made.PropertyNamesUnique(), 0});

    if (name.Kind == TTokenKind::Ident) {
      try {
        comp->SetName(AnsiString(name.Text));
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& e) {
        Fail(name.Pos, e.what());
      }
    }
  }

  // Checks the syntax, then that the property exists, takes this kind of value and can be written.
  // The component is touched only after all of these pass.
  void ReadProperty(const TToken& name) {
    // SkipSymbol takes the usual '=' without building a token. When it fails it has passed only
    // blanks, so Next still finds the offending token.
    if (FPending || !FLexer.SkipSymbol('=')) {  // what is there instead makes the message
      const TToken eq = Next();
      if (!IsSymbol(eq, '=')) Fail(eq.Pos, "expected '=' after " + QuotedToken(name.Text) + ", found " + Describe(eq));
    }
    TToken value = Next();
    // The reserved words are refused here so that `Width =` followed by `end` is reported as a
    // missing value.
    if ((value.Kind != TTokenKind::String && value.Kind != TTokenKind::Integer && value.Kind != TTokenKind::Ident) ||
        IsReserved(value))
      Fail(value.Pos, "expected a value for " + QuotedToken(name.Text) + ", found " + Describe(value));

    TComponent& comp = *FStack.back().Component;
    const TPropInfo* prop = FindProperty(name.Text);
    if (!prop)
      Fail(name.Pos, std::string(FStack.back().Meta->ClassName()) + " has no property " + QuotedToken(name.Text));
    // Only a failure needs the words, so they are built only then.
    auto where = [&] { return std::string(prop->Name) + " of " + ObjectTitle(comp); };

    bool kindOk = false;
    std::int64_t ordinal = 0;
    // Nothing is converted: '5' in quotes is refused for an integer property, and 1 for a Boolean
    // one. For False, ordinal keeps its 0.
    switch (prop->Kind) {
      case TTypeKind::tkString:
        kindOk = value.Kind == TTokenKind::String;
        break;
      case TTypeKind::tkInteger:
        kindOk = value.Kind == TTokenKind::Integer;
        ordinal = value.Number;
        break;
      case TTypeKind::tkBoolean:
        if (IsKeyword(value, "True")) ordinal = 1;
        kindOk = IsKeyword(value, "True") || IsKeyword(value, "False");
        break;
    }
    if (!kindOk) {
      const char* wanted = prop->Kind == TTypeKind::tkBoolean   ? "True or False"
                           : prop->Kind == TTypeKind::tkInteger ? "an integer"
                                                                : "a string";
      Fail(value.Pos, where() + " takes " + wanted + ", found " + Describe(value));
    }

    const bool isString = prop->Kind == TTypeKind::tkString;
    // A missing setter marks the property as read-only. This comes before the Field test, so a
    // property with a Field but no setter is refused too.
    if (isString ? !prop->SetStr : !prop->SetOrd) Fail(name.Pos, where() + " is read-only");
    try {
      // With a Field the bytes go straight into the member and the setter is not called. They are
      // copied here because value.String may view the lexer's buffer, which a later string
      // overwrites.
      if (prop->Field)
        (comp.*prop->Field).str().assign(value.String);
      else if (isString)
        prop->SetStr(comp, FLexer.StringValue(value));
      else
        prop->SetOrd(comp, ordinal);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      Fail(name.Pos, "setting " + where() + " failed: " + e.what());
    }
  }

  TFormLexer FLexer;
  TComponent* FOwner;
  std::optional<TToken> FPending;
  std::unique_ptr<TComponent> FRoot;  // destroys everything read if reading fails
  std::vector<TFrame> FStack;
  // In creation order, for the closing passes in Read. The pointers own nothing.
  std::vector<TComponent*> FRead;
};

}  // namespace

// Tokens are views of `text`, so it must stay alive and unchanged during the call.
TComponent* ReadComponentText(std::string_view text, TComponent* owner) { return TFormReader(text, owner).Read(); }

TComponent* ReadComponentFile(const AnsiString& path, TComponent* owner) {
  const std::optional<AnsiString> text = Fileio::ReadWholeFile(path);
  // An empty result is reported as a file that does not exist.
  if (!text) throw EFOpenError(Fileio::OpenErrorMessage(path, ENOENT));
  try {
    return ReadComponentText(text->str(), owner);
  } catch (const EReadError& e) {
    throw EReadError(path.str() + ": " + e.Message().str());
  }
}

}  // namespace Classes
