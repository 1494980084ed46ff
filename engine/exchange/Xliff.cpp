#include "engine/exchange/Xliff.h"

#include "engine/codepage/CodePage.h"
#include "engine/support/Errors.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <unordered_map>

namespace Engine::Xliff {

using Engine::Errors::EToolError;
using Engine::Errors::Quoted;
using Engine::Exchange::TEntry;
using Engine::Exchange::TExchangeFile;

namespace {

// Written to the output; the reader matches elements by local name and does not compare this.
constexpr const char* XliffNamespace = "urn:oasis:names:tc:xliff:document:1.2";

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// The local name alone is compared, so an element matches under whatever namespace or prefix the
// file uses. The type test comes first because text and comment nodes are siblings in the same
// lists.
bool Named(const xmlNode* n, const char* name) { return n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, X(name)); }

// A missing attribute and an empty one both give "", which lets callers chain fallbacks with
// empty(). libxml2 hands over a copy that has to go back through xmlFree.
std::string Attribute(const xmlNode* n, const char* name, const char* ns = nullptr) {
  xmlChar* value = ns ? xmlGetNsProp(n, X(name), X(ns)) : xmlGetProp(n, X(name));
  if (!value) return {};
  std::string out = C(value);
  xmlFree(value);
  return out;
}

// libxml2 joins the text of all descendants, so inline markup inside a source or target loses its
// tags and keeps its text.
std::string Content(const xmlNode* n) {
  xmlChar* value = xmlNodeGetContent(n);
  if (!value) return {};
  std::string out = C(value);
  xmlFree(value);
  return out;
}

// Looks at direct children only: a <target> nested deeper, as in an <alt-trans>, is not mistaken
// for the unit's own.
const xmlNode* Child(const xmlNode* n, const char* name) {
  for (const xmlNode* c = n->children; c; c = c->next)
    if (Named(c, name)) return c;
  return nullptr;
}

struct TDocFree {
  void operator()(xmlDoc* d) const noexcept { xmlFreeDoc(d); }
};
struct TContextFree {
  void operator()(xmlParserCtxt* c) const noexcept { xmlFreeParserCtxt(c); }
};

class TReader {
 public:
  explicit TReader(TExchangeFile& out) : FOut(out) {}

  void File(const xmlNode* file, bool version2) {
    // The first non-empty value wins over those of later files; version 2 carries the language on
    // the root, where ReadXliff takes it.
    if (FOut.Language.empty() && !version2) FOut.Language = Attribute(file, "target-language");
    if (FOut.CodePage.empty()) FOut.CodePage = Attribute(file, "codepage", LumaroNamespace);
    Units(file, version2);
  }

 private:
  // Recurses through whatever elements stand between, such as <body> and nested <group>s, which
  // keeps document order. A unit found is not searched for further units.
  void Units(const xmlNode* parent, bool version2) {
    for (const xmlNode* n = parent->children; n; n = n->next) {
      if (Named(n, version2 ? "unit" : "trans-unit"))
        version2 ? Unit2(n) : Unit(n);
      else if (n->type == XML_ELEMENT_NODE)
        Units(n, version2);
    }
  }

  // XLIFF 2.0: a unit's text is its segments' (and ignorables') in order; a target of state
  // "initial" (the default) is a draft, taken only as fuzzy.
  void Unit2(const xmlNode* unit) {
    TEntry e;
    e.Key = Attribute(unit, "name");
    if (e.Key.empty()) e.Key = Attribute(unit, "id");
    // The line stays 0 when libxml2 knows none, since a negative number would become huge in the
    // unsigned field.
    e.Line = static_cast<std::size_t>(xmlGetLineNo(unit) > 0 ? xmlGetLineNo(unit) : 0);
    bool draft = false;
    for (const xmlNode* c = unit->children; c; c = c->next) {
      if (Named(c, "segment") || Named(c, "ignorable")) {
        // Joined with no separator, since the spacing between sentences is in the file itself:
        // segment "One.", ignorable " " and segment "Two." give "One. Two.".
        if (const xmlNode* source = Child(c, "source")) e.Source += Content(source);
        if (const xmlNode* target = Child(c, "target")) e.Target += Content(target);
        const std::string state = Attribute(c, "state");
        // One unfinished segment makes the whole unit a draft: states "final" and "" give fuzzy.
        // An ignorable does not count, whatever its state.
        draft = draft || (Named(c, "segment") && (state.empty() || state == "initial"));
      } else if (Named(c, "notes")) {
        for (const xmlNode* n = c->children; n; n = n->next) {
          if (!Named(n, "note")) continue;
          std::string& kept = Attribute(n, "category") == "developer" ? e.Note : e.Comments;
          kept += (kept.empty() ? "" : "\n") + Content(n);
        }
      }
    }
    e.Fuzzy = draft;
    Add(std::move(e));
  }

  // try_emplace leaves a known key untouched, so it->second is still the first unit's line,
  // reported beside the later one's. The key is copied into the map before the entry is moved.
  // Units with neither name nor id share the key "" and so collide too.
  void Add(TEntry e) {
    const auto [it, first] = FSeen.try_emplace(e.Key, e.Line);
    if (!first) {
      FOut.Duplicates.push_back({e.Key, e.Line, it->second});
      return;
    }
    FOut.Entries.push_back(std::move(e));
  }

  void Unit(const xmlNode* unit) {
    TEntry e;
    e.Key = Attribute(unit, "resname");
    if (e.Key.empty()) e.Key = Attribute(unit, "id");
    e.Line = static_cast<std::size_t>(xmlGetLineNo(unit) > 0 ? xmlGetLineNo(unit) : 0);
    if (const xmlNode* source = Child(unit, "source")) e.Source = Content(source);
    if (const xmlNode* target = Child(unit, "target")) {
      // A target's text is kept whatever its state; one that is not approved or still needs
      // work is a draft, taken only as fuzzy.
      e.Target = Content(target);
      const std::string state = Attribute(target, "state");
      // Any one sign is enough: approved="no" outweighs state "final". A missing approved
      // attribute alone does not make the entry fuzzy.
      e.Fuzzy = Attribute(unit, "approved") == "no" || state == "new" || state.starts_with("needs-");
    }
    for (const xmlNode* c = unit->children; c; c = c->next) {
      if (!Named(c, "note")) continue;
      std::string& kept = Attribute(c, "from") == "developer" ? e.Note : e.Comments;
      kept += (kept.empty() ? "" : "\n") + Content(c);
    }
    Add(std::move(e));
  }

  TExchangeFile& FOut;
  std::unordered_map<std::string, std::size_t> FSeen;
};

// XML 1.0 holds no control character but tab, LF and CR.
void RequireXmlText(const TEntry& e, const std::string& text) {
  for (const char ch : text) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would pass
    // for control characters below 0x20.
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "U+%04X", c);
      throw EToolError("cannot write XLIFF: the text of key " + e.Key + " holds the control character " + hex +
                           ", which XML cannot hold (export to PO instead)",
                       Engine::Errors::ExitProblems);
    }
  }
}

struct TWriterFree {
  void operator()(xmlTextWriter* w) const noexcept { xmlFreeTextWriter(w); }
};
struct TBufferFree {
  void operator()(xmlBuffer* b) const noexcept { xmlBufferFree(b); }
};

}  // namespace

const char* WideEncoding(std::string_view bytes, std::size_t* bomLength) {
  // Past the end this gives 0x100, equal to no byte, so the tests below need no length checks: a
  // lone "A" matches none of them.
  const auto at = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100u; };
  // Length is stored because the UTF-32 marks contain zero bytes, where a plain C string would
  // end.
  struct TMark {
    const char* Bom;
    std::size_t Length;
    const char* Name;
  };
  // UTF-32 first: its byte-order marks begin as UTF-16's do.
  static constexpr TMark Marks[] = {{"\xFF\xFE\0\0", 4, "UTF-32LE"},
                                    {"\0\0\xFE\xFF", 4, "UTF-32BE"},
                                    {"\xFF\xFE", 2, "UTF-16LE"},
                                    {"\xFE\xFF", 2, "UTF-16BE"}};
  // Zero without a mark, so the caller can drop this many bytes in either case.
  if (bomLength) *bomLength = 0;
  for (const TMark& m : Marks)
    if (bytes.starts_with(std::string_view(m.Bom, m.Length))) {
      if (bomLength) *bomLength = m.Length;
      return m.Name;
    }
  // Without a mark, the zero bytes around the first ASCII character tell.
  if (at(0) != 0 && at(1) == 0 && at(2) == 0 && at(3) == 0) return "UTF-32LE";
  if (at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) != 0) return "UTF-32BE";
  // Must follow the UTF-32LE test, because "<" in that form, 3C 00 00 00, would pass here too.
  // "<?" in UTF-16LE is 3C 00 3F 00: it fails there and is caught here.
  if (at(0) != 0 && at(0) < 0x80 && at(1) == 0) return "UTF-16LE";
  if (at(0) == 0 && at(1) != 0 && at(1) < 0x80) return "UTF-16BE";
  return nullptr;
}

TExchangeFile ReadXliff(std::string_view given, const std::string& path) {
  const std::string failed = "cannot read XLIFF file " + Quoted(path) + ": ";
  // A file in UTF-16 or UTF-32 is parsed as UTF-8, its own encoding declaration then ignored.
  std::size_t bom = 0;
  const char* wide = WideEncoding(given, &bom);
  std::string converted;
  if (wide) {
    // The mark is cut off before converting, so FailOffset counts from behind it and the message
    // adds the mark's length back.
    const Engine::CodePage::TConverter::TResult r =
        Engine::CodePage::TConverter(wide, "UTF-8").Run(given.substr(bom), converted);
    if (!r.Ok)
      throw EToolError(failed + "it is no valid " + wide + " (at byte " + std::to_string(bom + r.FailOffset) + ")",
                       Engine::Errors::ExitUsage);
  }
  // A view into `converted` or the caller's bytes; both must stay alive until parsing is done. The
  // size limit below is there because libxml2 takes the length as an int.
  const std::string_view bytes = wide ? std::string_view(converted) : given;
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
    throw EToolError(failed + "too large", Engine::Errors::ExitUsage);
  const std::unique_ptr<xmlParserCtxt, TContextFree> context(xmlNewParserCtxt());
  if (!context) throw EToolError(failed + "out of memory", Engine::Errors::ExitProblems);
  // Converted text may still declare encoding="UTF-16"; naming UTF-8 and ignoring the declaration
  // keeps libxml2 from decoding it wrongly. Other files keep their own declaration. NOERROR and
  // NOWARNING silence libxml2's printing, as the message is built from the context's last error.
  const std::unique_ptr<xmlDoc, TDocFree> doc(xmlCtxtReadMemory(
      context.get(), bytes.data(), static_cast<int>(bytes.size()), path.c_str(), wide ? "UTF-8" : nullptr,
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | (wide ? XML_PARSE_IGNORE_ENC : 0)));
  if (!doc || !context->wellFormed) {
    const xmlError* error = xmlCtxtGetLastError(context.get());
    std::string why = error && error->message ? error->message : "not well-formed XML";
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    throw EToolError(failed + (error && error->line > 0 ? "line " + std::to_string(error->line) + ": " : "") + why,
                     Engine::Errors::ExitUsage);
  }
  if (doc->intSubset || doc->extSubset)
    throw EToolError(
        failed + "it has a document type declaration, which XLIFF files need not and this tool does not read",
        Engine::Errors::ExitUsage);
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !Named(root, "xliff"))
    throw EToolError(failed + "its root element is not <xliff>", Engine::Errors::ExitUsage);
  const std::string version = Attribute(root, "version");
  const bool version2 = version == "2.0" || version == "2.1";
  if (!version2 && version != "1.2" && version != "1.1" && version != "1.0")
    throw EToolError(
        failed + "it is XLIFF version " + Engine::Errors::Quoted(version) + "; versions 1.2 and 2.0 are read",
        Engine::Errors::ExitUsage);

  TExchangeFile out;
  if (version2) out.Language = Attribute(root, "trgLang");
  TReader reader(out);
  for (const xmlNode* n = root->children; n; n = n->next)
    if (Named(n, "file")) reader.File(n, version2);
  return out;
}

std::string WriteXliff(const TExchangeFile& in, const std::string& original) {
  // Declared before the writer so that it is destroyed after it: freeing the writer may still
  // flush into this buffer.
  const std::unique_ptr<xmlBuffer, TBufferFree> buffer(xmlBufferCreate());
  const std::unique_ptr<xmlTextWriter, TWriterFree> w(buffer ? xmlNewTextWriterMemory(buffer.get(), 0) : nullptr);
  if (!w) throw EToolError("cannot write XLIFF: out of memory", Engine::Errors::ExitProblems);
  bool ok = true;
  // A failure sticks in `ok` while the remaining calls still run, which spares a test after each.
  auto check = [&](int rc) { ok = ok && rc >= 0; };
  auto element = [&](const char* name, const std::string& text) {
    check(xmlTextWriterWriteElement(w.get(), X(name), X(text.c_str())));
  };
  auto attribute = [&](const char* name, const std::string& value) {
    check(xmlTextWriterWriteAttribute(w.get(), X(name), X(value.c_str())));
  };
  check(xmlTextWriterSetIndent(w.get(), 1));
  check(xmlTextWriterSetIndentString(w.get(), X("  ")));
  check(xmlTextWriterStartDocument(w.get(), "1.0", "UTF-8", nullptr));
  check(xmlTextWriterStartElement(w.get(), X("xliff")));
  attribute("version", "1.2");
  attribute("xmlns", XliffNamespace);
  // Declares the prefix of lumaro:codepage. TReader::File looks that attribute up by this
  // namespace, so reader and writer must share the constant.
  attribute("xmlns:lumaro", LumaroNamespace);
  check(xmlTextWriterStartElement(w.get(), X("file")));
  attribute("original", original);
  attribute("source-language", "en");
  if (!in.Language.empty()) attribute("target-language", in.Language);
  attribute("datatype", "plaintext");
  attribute("lumaro:codepage", in.CodePage);
  check(xmlTextWriterStartElement(w.get(), X("body")));
  for (const TEntry& e : in.Entries) {
    // Skipped before the text checks, so a control character in an obsolete entry does not stop
    // the export.
    if (e.Obsolete) continue;
    RequireXmlText(e, e.Source);
    RequireXmlText(e, e.Target);
    RequireXmlText(e, e.Comments);
    check(xmlTextWriterStartElement(w.get(), X("trans-unit")));
    attribute("id", e.Key);
    attribute("resname", e.Key);
    // Translate Toolkit and CAT tools take a unit as reviewed only when it is approved; an
    // untranslated unit has no target at all.
    if (!e.Target.empty()) attribute("approved", e.Fuzzy ? "no" : "yes");
    // Asks other tools to keep leading, trailing and repeated spaces as they are.
    attribute("xml:space", "preserve");
    element("source", e.Source);
    if (!e.Target.empty()) {
      check(xmlTextWriterStartElement(w.get(), X("target")));
      attribute("state", e.Fuzzy ? "needs-review-translation" : "translated");
      check(xmlTextWriterWriteString(w.get(), X(e.Target.c_str())));
      check(xmlTextWriterEndElement(w.get()));
    }
    // Drops one final line feed at most: "a\n" becomes "a", "a\n\n" becomes "a\n".
    const std::string comments = e.Comments.ends_with('\n') ? e.Comments.substr(0, e.Comments.size() - 1) : e.Comments;
    // The `from` values are what TReader::Unit sorts by, so Note and Comments return to their own
    // fields.
    for (const auto& [text, from] : {std::pair{&e.Note, "developer"}, std::pair{&comments, "translator"}}) {
      if (text->empty()) continue;
      check(xmlTextWriterStartElement(w.get(), X("note")));
      attribute("from", from);
      check(xmlTextWriterWriteString(w.get(), X(text->c_str())));
      check(xmlTextWriterEndElement(w.get()));
    }
    check(xmlTextWriterEndElement(w.get()));
  }
  // Also closes the elements still open: body, file and xliff.
  check(xmlTextWriterEndDocument(w.get()));
  // Has to come before the buffer is read, or text still held by the writer would be missing.
  check(xmlTextWriterFlush(w.get()));
  if (!ok) throw EToolError("cannot write XLIFF: libxml2 failed", Engine::Errors::ExitProblems);
  return std::string(C(xmlBufferContent(buffer.get())), static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

}  // namespace Engine::Xliff
