/*
 * Turns form text into a tree of live components and components back into the same text. Reading
 * has two stages: the parser builds a plain node tree, so a syntax error surfaces before any
 * component exists, then the reader creates components and sets properties through their class
 * tables. References to components are queued and resolved once the whole tree stands, and Loaded
 * runs after that. The writer walks the same tables in the other direction and emits syntax the
 * parser accepts. A process-wide map links class names to registered texts, from which an instance
 * can load itself by its class name.
 */
#include "vcl/FormRes.h"

#include <charconv>
#include <limits>
#include <map>
#include <string_view>

#include "os/Utf.h"
#include "vcl/TypInfo.h"

namespace vcl {

// The message joins the parts, as in "TForm1(12): Property Foo does not exist", while the separate
// fields let a caller use the line or the problem without taking the message apart.
EFormResourceError::EFormResourceError(const String& AResource, int ALine, const String& AProblem)
    : EReadError(AResource + "(" + std::to_string(ALine) + "): " + AProblem),
      Resource(AResource),
      Line(ALine),
      Problem(AProblem) {}

namespace {

// Bounds the recursion of the parser, and with it that of the reader, which descends the same
// tree. The root is depth 0, so depth 64 still parses and 65 is an error. Values start counting at
// the depth of their object, so objects and the values inside them share one limit.
constexpr int MaxDepth = 64;

// --- the parsed text, before anything is built

struct TPropNode;

// One item of a collection value. TPropNode is still incomplete here; std::vector allows that for
// its element type as long as the type is complete before the vector's members are used.
struct TItemNode {
  int Line = 0;
  std::vector<TPropNode> Props;
};

// A value as written, tagged by Kind, which says which of the other fields is filled; the rest
// keep their defaults. Whether the kind suits the property is decided later, when the reader knows
// the property's type.
struct TValueNode {
  enum TKind { vInt, vFloat, vString, vIdent, vSet, vList, vBinary, vCollection } Kind = vInt;
  int Line = 0;
  int64_t Int = 0;
  double Float = 0;
  String Text;  // strings and identifiers
  // Members of a set, in text order and not yet checked against an enumeration.
  std::vector<String> Idents;
  std::vector<TValueNode> List;
  std::vector<uint8_t> Bytes;
  std::vector<TItemNode> Items;
};

// Name may be a dotted path such as Font.Height; the parser keeps it whole and the reader walks
// it.
struct TPropNode {
  String Name;
  int Line = 0;
  TValueNode Value;
};

// Name stays empty when the header gives only a class. Line is where the object starts, which is
// also where errors about its class or its creation are reported.
struct TObjectNode {
  String Name;
  String ClassName;
  int Line = 0;
  std::vector<TPropNode> Props;
  std::vector<TObjectNode> Children;
};

const char* KindName(TValueNode::TKind Kind) {
  // Indexed by TKind, so the order here has to follow the enumerators exactly. The phrases are
  // worded to fit into "Invalid value" messages.
  static const char* const names[] = {"an integer", "a number", "a string",    "an identifier",
                                      "a set",      "a list",   "binary data", "a collection"};
  return names[Kind];
}

// Plain ASCII tests, independent of the locale. They reject '\0', which Peek returns at the end of
// the text, so scanning loops built on them stop there by themselves.
bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Recursive descent over the text with one cursor. FLine is advanced only in SkipBlanks, so any
// code that steps over a line break by other means would make later error lines wrong. The parser
// keeps references to both strings, which have to outlive it.
class TParser {
 public:
  TParser(const String& Resource, const String& Text) : FResource(Resource), FText(Text) {}

  TObjectNode ParseRoot() {
    TObjectNode root = ParseObject(0);
    SkipBlanks();
    // One text holds exactly one root object; only blanks may follow its end.
    if (FPos < FText.size()) Error("Text after the end of the root object");
    return root;
  }

 private:
  [[noreturn]] void Error(const String& Problem) const { throw EFormResourceError(FResource, FLine, Problem); }

  // Gives '\0' past the end so callers can compare without a bounds check. A NUL character inside
  // the text looks the same, so code that has to tell them apart asks AtEnd.
  char Peek() const { return FPos < FText.size() ? FText[FPos] : '\0'; }
  bool AtEnd() const { return FPos >= FText.size(); }

  void SkipBlanks() {
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '\n') {
        ++FLine;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++FPos;
    }
  }

  // An identifier, with dots between its parts when Dotted.
  String Ident(bool Dotted) {
    SkipBlanks();
    if (!IsAlpha(Peek())) Error(Expected("an identifier"));
    const size_t start = FPos;
    // A dot is taken only when a letter or underscore follows it. With Dotted set, "Font.Height"
    // is read whole, while "Font.1" stops after "Font" and leaves the dot to the caller.
    while (IsAlpha(Peek()) || IsDigit(Peek()) ||
           (Dotted && Peek() == '.' && FPos + 1 < FText.size() && IsAlpha(FText[FPos + 1])))
      ++FPos;
    return FText.substr(start, FPos - start);
  }

  // Quoted text built by appending: GCC 12 misreads "'" + String&& as overlapping copies.
  static String Quoted(std::string_view Text) {
    String q(1, '\'');
    q.append(Text);
    q += '\'';
    return q;
  }

  // Names what stands at the cursor for an error message: a whole word if one starts there,
  // otherwise a single character. It does not move the cursor.
  String Found() const {
    if (AtEnd()) return "the end of the text";
    size_t end = FPos + 1;
    if (IsAlpha(Peek()))
      while (end < FText.size() && (IsAlpha(FText[end]) || IsDigit(FText[end]))) ++end;
    return Quoted(std::string_view(FText).substr(FPos, end - FPos));
  }
  String Expected(const String& What) const {
    String text = What;
    text += " expected but ";
    text += Found();
    text += " found";
    return text;
  }

  void Expect(char C) {
    SkipBlanks();
    if (Peek() != C) Error(Expected(Quoted(std::string_view(&C, 1))));
    ++FPos;
  }

  // Tests for a whole word without consuming it; on a match the caller advances FPos by the word's
  // length. Blanks before it are skipped either way. Word must be in lower case, because the text
  // is folded with 0x20 before the comparison, which makes keywords case-insensitive.
  bool IsKeyword(const char* Word) {
    SkipBlanks();
    const size_t n = std::char_traits<char>::length(Word);
    if (FText.size() - FPos < n) return false;
    for (size_t i = 0; i < n; ++i)
      if ((FText[FPos + i] | 0x20) != Word[i]) return false;
    const size_t after = FPos + n;
    // The word must end here. Without this test a property called EndDate would be taken for the
    // keyword "end" and close its object early.
    return after >= FText.size() || !(IsAlpha(FText[after]) || IsDigit(FText[after]));
  }

  TObjectNode ParseObject(int Depth) {
    if (Depth > MaxDepth) Error("Objects are nested too deeply");
    SkipBlanks();
    if (!IsKeyword("object")) Error(Expected(Quoted("object")));
    TObjectNode node;
    node.Line = FLine;
    FPos += 6;
    // The first identifier is the name only if a colon follows: "object Button1: TButton" has a
    // name and a class, "object TButton" only a class.
    String first = Ident(false);
    SkipBlanks();
    if (Peek() == ':') {
      ++FPos;
      node.Name = first;
      node.ClassName = Ident(false);
    } else {
      node.ClassName = first;
    }
    for (;;) {
      SkipBlanks();
      if (AtEnd()) {
        // Points the error at the object's first line. The cursor is at the end of the text by
        // now, which would say nothing about which object was left open.
        FLine = node.Line;
        Error("Object " + (node.Name.empty() ? node.ClassName : node.Name) + " has no end");
      }
      if (IsKeyword("end")) {
        FPos += 3;
        return node;
      }
      // Tested before ParseProp, since "object" would also pass as a property name. Properties and
      // children may be mixed in the text, but they go to separate lists, so the reader applies an
      // object's properties before it creates that object's children.
      if (IsKeyword("object")) {
        node.Children.push_back(ParseObject(Depth + 1));
        continue;
      }
      node.Props.push_back(ParseProp(Depth));
    }
  }

  TPropNode ParseProp(int Depth) {
    TPropNode prop;
    SkipBlanks();
    prop.Line = FLine;
    prop.Name = Ident(true);
    Expect('=');
    prop.Value = ParseValue(Depth);
    return prop;
  }

  // The first character alone decides the kind, so no branch has to back up. Lists and collections
  // recurse with the depth they were given; the other kinds do not nest.
  TValueNode ParseValue(int Depth) {
    SkipBlanks();
    TValueNode v;
    v.Line = FLine;
    const char c = Peek();
    if (c == '\'' || c == '#') {
      v.Kind = TValueNode::vString;
      // Text from outside: invalid UTF-8 becomes U+FFFD, as everywhere else.
      v.Text = UTF8ToString(ParseString());
    } else if (c == '-' || c == '+' || IsDigit(c) || c == '$') {
      ParseNumber(v);
    } else if (IsAlpha(c)) {
      v.Kind = TValueNode::vIdent;
      v.Text = Ident(true);
    } else if (c == '[') {
      ++FPos;
      v.Kind = TValueNode::vSet;
      SkipBlanks();
      if (Peek() != ']') {
        for (;;) {
          // An identifier is required after every comma, so "[a, b]" and "[]" parse but "[a,]" is
          // an error.
          v.Idents.push_back(Ident(false));
          SkipBlanks();
          if (Peek() == ']') break;
          Expect(',');
        }
      }
      // Steps over the closing bracket, for the empty set as well as for a filled one.
      ++FPos;
    } else if (c == '(') {
      ++FPos;
      v.Kind = TValueNode::vList;
      if (Depth > MaxDepth) Error("Values are nested too deeply");
      for (;;) {
        SkipBlanks();
        if (AtEnd()) Error(Expected(Quoted(")")));
        if (Peek() == ')') break;
        // Elements are separated by blanks alone, without commas. Each may be of any kind,
        // including another list.
        v.List.push_back(ParseValue(Depth + 1));
      }
      ++FPos;
    } else if (c == '{') {
      ++FPos;
      v.Kind = TValueNode::vBinary;
      ParseBinary(v.Bytes);
    } else if (c == '<') {
      ++FPos;
      v.Kind = TValueNode::vCollection;
      ParseItems(v.Items, Depth);
    } else {
      Error(Expected("a value"));
    }
    return v;
  }

  // Reads a decimal integer, a hexadecimal integer after $, or a float. A fraction or an exponent
  // makes it a float, so 3 is an integer while 3.0 and 3e0 are floats.
  void ParseNumber(TValueNode& V) {
    const size_t start = FPos;
    bool negative = false;
    if (Peek() == '-' || Peek() == '+') negative = FText[FPos++] == '-';
    if (Peek() == '$') {
      ++FPos;
      uint64_t value = 0;
      int digits = 0;
      for (int h; (h = HexValue(Peek())) >= 0; ++FPos, ++digits) {
        // Tested before the shift: if the top four bits are in use, another digit would push them
        // out of the 64 bits and the number would silently lose its head.
        if (value >> 60) Error("Number out of range");
        value = value << 4 | static_cast<uint64_t>(h);
      }
      if (!digits) Error(Expected("a hexadecimal digit"));
      if (value > static_cast<uint64_t>(INT64_MAX)) Error("Number out of range");
      // Up to 32 bits, a hexadecimal number is the bit pattern of a 32-bit value.
      int64_t signedValue = static_cast<int64_t>(value);
      // $FFFFFFFF has eight digits and exceeds INT32_MAX, so it becomes 4294967295 - 4294967296 =
      // -1. Written with nine digits, $0FFFFFFFF stays 4294967295. The writer's eight-digit
      // colours depend on this to get negative values back.
      if (digits <= 8 && value > INT32_MAX) signedValue -= int64_t{1} << 32;
      V.Kind = TValueNode::vInt;
      V.Int = negative ? -signedValue : signedValue;
      return;
    }
    if (!IsDigit(Peek())) Error(Expected("a digit"));
    bool isFloat = false;
    while (IsDigit(Peek())) ++FPos;
    // The point belongs to the number only if a digit follows; otherwise the number ends before
    // it.
    if (Peek() == '.' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1])) {
      isFloat = true;
      ++FPos;
      while (IsDigit(Peek())) ++FPos;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      isFloat = true;
      ++FPos;
      if (Peek() == '-' || Peek() == '+') ++FPos;
      if (!IsDigit(Peek())) Error(Expected("an exponent"));
      while (IsDigit(Peek())) ++FPos;
    }
    // std::from_chars accepts a leading minus but not a plus, so a plus is stepped over. It also
    // ignores the locale, so the decimal separator is a point everywhere.
    const char* first = FText.data() + start + (FText[start] == '+' ? 1 : 0);
    const char* last = FText.data() + FPos;
    if (isFloat) {
      V.Kind = TValueNode::vFloat;
      const auto [end, error] = std::from_chars(first, last, V.Float);
      if (error != std::errc() || end != last) Error("Number out of range");
    } else {
      V.Kind = TValueNode::vInt;
      const auto [end, error] = std::from_chars(first, last, V.Int);
      if (error != std::errc() || end != last) Error("Number out of range");
    }
  }

  // Quoted runs and #codes, joined by + across lines.
  String ParseString() {
    String s;
    for (bool first = true;; first = false) {
      // Pieces join when they touch; across blanks and lines only after a +.
      if (first) SkipBlanks();
      const char c = Peek();
      if (c == '\'') {
        ++FPos;
        for (;;) {
          // A quoted run cannot cross a line break. That catches a missing quote on its own line
          // and keeps the line count right, as this loop does not update FLine.
          if (AtEnd() || Peek() == '\n') Error("Unterminated string");
          const char d = FText[FPos++];
          if (d == '\'') {
            // Two quotes in a row stand for one: 'It''s' gives It's. A quote followed by anything
            // else closes the run.
            if (Peek() != '\'') break;
            ++FPos;
          }
          s += d;
        }
      } else if (c == '#') {
        ++FPos;
        uint32_t cp = 0;
        int digits = 0;
        const bool hex = Peek() == '$';
        if (hex) ++FPos;
        for (;; ++FPos, ++digits) {
          const int d = hex ? HexValue(Peek()) : (IsDigit(Peek()) ? Peek() - '0' : -1);
          if (d < 0) break;
          cp = cp * (hex ? 16u : 10u) + static_cast<uint32_t>(d);
          // Checked after every digit, so cp stays small enough that the next multiplication
          // cannot overflow, however many digits follow.
          if (cp > 0x10FFFF) Error("Invalid character code");
        }
        // A # without digits is refused, and so are the surrogates D800 to DFFF, which are not
        // characters on their own and have no valid UTF-8 form.
        if (!digits || (cp >= 0xD800 && cp <= 0xDFFF)) Error("Invalid character code");
        os::AppendUtf8(s, cp);
      } else {
        // Looks ahead for a + and goes back if there is none, restoring the line along with the
        // position because the blanks may have held line breaks. Without the + the string is over:
        // in a list, 'a' 'b' is two elements, while 'a' + 'b' is one.
        const size_t at = FPos;
        const int line = FLine;
        SkipBlanks();
        if (Peek() != '+') {
          FPos = at, FLine = line;
          return s;
        }
        ++FPos;
        SkipBlanks();
        if (Peek() != '\'' && Peek() != '#') Error(Expected("a string"));
      }
    }
  }

  void ParseBinary(std::vector<uint8_t>& Bytes) {
    // The first digit of an unfinished pair, or -1 between bytes. Blanks are skipped between
    // digits too, so a pair may be split across lines: 1 then F gives 1 << 4 | 15 = 31.
    int high = -1;
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Error("Binary data has no end");
      const char c = FText[FPos++];
      if (c == '}') break;
      const int h = HexValue(c);
      if (h < 0) Error("Invalid binary data");
      if (high < 0) {
        high = h;
      } else {
        Bytes.push_back(static_cast<uint8_t>(high << 4 | h));
        high = -1;
      }
    }
    // A digit left over at the closing brace means half a byte, which is refused instead of being
    // padded.
    if (high >= 0) Error("Binary data has an odd number of digits");
  }

  void ParseItems(std::vector<TItemNode>& Items, int Depth) {
    if (Depth > MaxDepth) Error("Values are nested too deeply");
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Error(Expected(Quoted(">")));
      if (Peek() == '>') {
        ++FPos;
        return;
      }
      if (!IsKeyword("item")) Error(Expected(Quoted("item")));
      TItemNode item;
      item.Line = FLine;
      FPos += 4;
      for (;;) {
        SkipBlanks();
        if (AtEnd()) {
          // As for objects, the error goes to the line where the open item started.
          FLine = item.Line;
          Error("Item has no end");
        }
        if (IsKeyword("end")) {
          FPos += 3;
          break;
        }
        // One level deeper, so collections nested through the properties of their items run into
        // MaxDepth as well.
        item.Props.push_back(ParseProp(Depth + 1));
      }
      Items.push_back(std::move(item));
    }
  }

  const String& FResource;
  const String& FText;
  size_t FPos = 0;
  int FLine = 1;
};

// Collects the extra properties an object defines for form files.
class TDefinedProps : public TFiler {
 public:
  struct TEntry {
    String Name;
    TStreamProc Read;
    TStreamProc Write;
    bool HasData;
  };
  void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) override {
    Entries.push_back({Name, std::move(ReadData), std::move(WriteData), HasData});
  }
  std::vector<TEntry> Entries;
};

bool IsIdentOf(const TValueNode& V, const char* Word) { return V.Kind == TValueNode::vIdent && SameText(V.Text, Word); }

}  // namespace

// --- building the tree

class TFormReader {
 public:
  TFormReader(const String& Resource, TComponent* Root) : FResource(Resource), FRoot(Root) {}

  void Read(const TObjectNode& Node, bool RootMade) {
    // Only a root made for this read goes on the list of things to delete. A root supplied by the
    // caller stays the caller's, even on failure.
    if (RootMade) FCreated.push_back(FRoot);
    try {
      CheckRootClass(Node);
      FRoot->BeginLoading();
      FLoaded.push_back(FRoot);
      if (!Node.Name.empty()) Guard(Node.Line, [&] { FRoot->SetName(Node.Name); });
      ApplyProps(*FRoot, Node.Props);
      for (const TObjectNode& child : Node.Children) ReadChild(child, FRoot, 1);
      // References may point forward to components that come later in the text, so they wait until
      // all children exist. Loaded comes last, so that a component sees its references already
      // set.
      ResolveFixups();
      for (TComponent* c : FLoaded) c->Loaded();
    } catch (...) {
      // Flags are cleared before anything is deleted, as both lists hold the same components.
      // Deletion then runs from the newest back, so children go before their parents and a root
      // made here goes last.
      for (TComponent* c : FLoaded) c->FComponentState.Exclude(csLoading).Exclude(csReading);
      for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) delete *it;
      throw;
    }
  }

 private:
  // A component reference waiting for its target. Line is kept because a missing target shows only
  // at the end, yet the error has to name the line of the property.
  struct TFixup {
    TPersistent* Instance;
    const TPropInfo* Prop;
    String Name;
    int Line;
  };

  [[noreturn]] void Error(int Line, const String& Problem) const { throw EFormResourceError(FResource, Line, Problem); }

  // Runs Action, turning an exception of the framework into an error at Line.
  template <class F>
  void Guard(int Line, F Action) {
    try {
      Action();
    } catch (const EFormResourceError&) {
      throw;
    } catch (const std::exception& e) {
      Error(Line, e.what());
    }
  }

  // The text may name the root's own class or any ancestor, so a resource written for a base class
  // can be applied to a descendant. The reverse is an error.
  void CheckRootClass(const TObjectNode& Node) const {
    if (SameText(Node.ClassName, FRoot->ClassName())) return;
    for (const TClassInfo* c = FRoot->ClassInfo(); c; c = c->Parent)
      if (SameText(Node.ClassName, c->Name)) return;
    Error(Node.Line, "The resource is for class " + Node.ClassName + ", not " + FRoot->ClassName());
  }

  void ReadChild(const TObjectNode& Node, TComponent* Parent, int Depth) {
    const TClassInfo* cls = FindClassInfo(Node.ClassName);
    if (!cls) Error(Node.Line, "Class " + Node.ClassName + " not found");
    if (!cls->Create) Error(Node.Line, "Class " + Node.ClassName + " cannot be created here");
    TComponent* c = nullptr;
    Guard(Node.Line, [&] {
      c = cls->Create(nullptr);
      // Recorded right after creation, so that a failure in any of the following steps still leads
      // to its deletion in Read.
      FCreated.push_back(c);
      c->BeginLoading();
      FLoaded.push_back(c);
      c->SetName(Node.Name);
      // Every component is owned by the root, however deep it sits. Nesting in the text sets only
      // the parent, which is why a plain name is enough to find a component from the root.
      FRoot->InsertComponent(c);
      c->SetParentComponent(Parent);
    });
    ApplyProps(*c, Node.Props);
    for (const TObjectNode& child : Node.Children) ReadChild(child, c, Depth + 1);
  }

  void ApplyProps(TPersistent& Instance, const std::vector<TPropNode>& Props) {
    for (const TPropNode& p : Props) ApplyProp(Instance, p);
  }

  void ApplyProp(TPersistent& Instance, const TPropNode& Node) {
    // Walk Font.Height down to the object that owns the last part.
    TPersistent* target = &Instance;
    String name = Node.Name;
    // For Font.Height the first round finds Font, makes its object the target and leaves "Height"
    // as the name. Each part before the last has to be a class property with an object behind it.
    for (size_t dot; (dot = name.find('.')) != String::npos;) {
      const String part = name.substr(0, dot);
      const TPropInfo* p = PropOf(*target, part, Node.Line);
      if (p->Kind != TTypeKind::tkClass || !p->Object) Error(Node.Line, "Property " + part + " is not an object");
      target = p->Object(*target);
      if (!target) Error(Node.Line, "Property " + part + " is empty");
      name.erase(0, dot + 1);
    }
    // String lists take their lines through the pseudo-property Strings, as in Lines.Strings =
    // ('a' 'b'), so this is tested before the property table.
    if (auto* strings = dynamic_cast<TStrings*>(target); strings && SameText(name, "Strings"))
      return ReadStrings(*strings, Node);
    const TPropInfo* prop = target->ClassInfo() ? target->ClassInfo()->FindProp(name) : nullptr;
    // A name missing from the table may still be one of the extra properties the object defines
    // itself; ReadDefined reports the error if it is not.
    if (!prop) return ReadDefined(*target, name, Node);
    const TValueNode& v = Node.Value;
    switch (prop->Kind) {
      case TTypeKind::tkClass: Error(Node.Line, "Property " + name + " takes no value of its own");
      case TTypeKind::tkCollection: return ReadCollection(*target, *prop, Node);
      case TTypeKind::tkComponent:
        // nil needs no lookup and is set at once. The cast makes TValue hold a component pointer.
        if (IsIdentOf(v, "nil")) return Set(*target, *prop, TValue(static_cast<TComponent*>(nullptr)), Node.Line);
        if (v.Kind != TValueNode::vIdent) WrongType(*prop, v);
        FFixups.push_back({target, prop, v.Text, Node.Line});
        return;
      case TTypeKind::tkMethod: return BindMethod(*target, *prop, Node);
      default: Set(*target, *prop, Convert(*prop, v), Node.Line);
    }
  }

  const TPropInfo* PropOf(TPersistent& Instance, const String& Name, int Line) const {
    const TPropInfo* p = Instance.ClassInfo() ? Instance.ClassInfo()->FindProp(Name) : nullptr;
    if (!p) Error(Line, "Property " + Name + " does not exist");
    return p;
  }

  void Set(TPersistent& Instance, const TPropInfo& Prop, const TValue& Value, int Line) {
    if (!Prop.Set) Error(Line, "Property " + Prop.Name + " is read-only");
    Guard(Line, [&] { Prop.Set(Instance, Value); });
  }

  [[noreturn]] void WrongType(const TPropInfo& Prop, const TValueNode& V) const {
    Error(V.Line, "Invalid value for property " + Prop.Name + ": " + KindName(V.Kind) + " where " + Wanted(Prop) +
                      " is expected");
  }

  static String Wanted(const TPropInfo& Prop) {
    switch (Prop.Kind) {
      case TTypeKind::tkInteger: return "an integer";
      case TTypeKind::tkFloat: return "a number";
      case TTypeKind::tkBoolean: return "True or False";
      case TTypeKind::tkEnumeration: return String("a member of ") + Prop.Enum->Name;
      case TTypeKind::tkSet: return String("a set of ") + Prop.Enum->Name;
      case TTypeKind::tkString: return "a string";
      case TTypeKind::tkColor: return "a colour";
      default: return "another value";
    }
  }

  // Matches the kind written in the text with the property's type. A break leads to the WrongType
  // error at the end; a return yields the value in the form the setter takes, with ordinals and
  // sets as int64_t.
  TValue Convert(const TPropInfo& Prop, const TValueNode& V) const {
    switch (Prop.Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkColor:
        if (V.Kind == TValueNode::vInt) return V.Int;
        if (V.Kind == TValueNode::vIdent && Prop.Idents) {
          if (const auto value = Prop.Idents->ValueOf(V.Text)) return *value;
          Error(V.Line, "Invalid value for property " + Prop.Name + ": unknown identifier " + V.Text);
        }
        break;
      case TTypeKind::tkFloat:
        if (V.Kind == TValueNode::vFloat) return V.Float;
        // Whole numbers are accepted for a float property. The writer relies on it, since it puts
        // 1.0 out as 1.
        if (V.Kind == TValueNode::vInt) return static_cast<double>(V.Int);
        break;
      case TTypeKind::tkBoolean:
        if (IsIdentOf(V, "True")) return true;
        if (IsIdentOf(V, "False")) return false;
        break;
      case TTypeKind::tkEnumeration:
        if (V.Kind == TValueNode::vIdent) {
          const int value = Prop.Enum->ValueOf(V.Text);
          if (value < 0)
            Error(V.Line,
                  "Invalid value for property " + Prop.Name + ": " + V.Text + " is not a member of " + Prop.Enum->Name);
          return int64_t{value};
        }
        break;
      case TTypeKind::tkSet:
        if (V.Kind == TValueNode::vSet) {
          uint64_t bits = 0;
          for (const String& ident : V.Idents) {
            const int value = Prop.Enum->ValueOf(ident);
            // Sets travel as 64 bits, so a member with an ordinal above 63 has no bit, and
            // shifting by it would be undefined.
            if (value < 0 || value > 63)
              Error(V.Line, "Invalid value for property " + Prop.Name + ": " + ident + " is not a member of " +
                                Prop.Enum->Name);
            // The ordinal is the bit number: members 0 and 2 give 1 | 4 = 5. A member listed twice
            // changes nothing.
            bits |= uint64_t{1} << value;
          }
          return static_cast<int64_t>(bits);
        }
        break;
      case TTypeKind::tkString:
        if (V.Kind == TValueNode::vString) return V.Text;
        break;
      default: break;
    }
    WrongType(Prop, V);
  }

  void ReadStrings(TStrings& Strings, const TPropNode& Node) {
    if (Node.Value.Kind != TValueNode::vList)
      Error(Node.Line, "Invalid value for property Strings: " + String(KindName(Node.Value.Kind)) +
                           " where a list of strings is expected");
    // The lines replace what the list held, for instance defaults put there by a constructor.
    Strings.Clear();
    for (const TValueNode& line : Node.Value.List) {
      if (line.Kind != TValueNode::vString)
        Error(line.Line,
              "Invalid value for property Strings: " + String(KindName(line.Kind)) + " where a string is expected");
      Strings.Add(line.Text);
    }
  }

  void ReadDefined(TPersistent& Instance, const String& Name, const TPropNode& Node) {
    TDefinedProps defined;
    defined.DefinePropertiesOf(&Instance);
    for (const TDefinedProps::TEntry& e : defined.Entries) {
      if (!SameText(e.Name, Name)) continue;
      if (Node.Value.Kind != TValueNode::vBinary)
        Error(Node.Line, "Invalid value for property " + Name + ": " + KindName(Node.Value.Kind) +
                             " where binary data is expected");
      TMemoryStream stream;
      // Empty data, written {}, skips the write; the callback still runs and gets an empty stream.
      if (!Node.Value.Bytes.empty())
        stream.WriteBuffer(Node.Value.Bytes.data(), static_cast<int32_t>(Node.Value.Bytes.size()));
      // Writing left the position at the end, so without the rewind the callback would find
      // nothing to read.
      stream.SetPosition(0);
      Guard(Node.Line, [&] { e.Read(&stream); });
      return;
    }
    Error(Node.Line, "Property " + Name + " does not exist");
  }

  void ReadCollection(TPersistent& Instance, const TPropInfo& Prop, const TPropNode& Node) {
    if (Node.Value.Kind != TValueNode::vCollection) WrongType(Prop, Node.Value);
    auto* collection = dynamic_cast<TCollection*>(Prop.Object(Instance));
    if (!collection) Error(Node.Line, "Property " + Prop.Name + " is not a collection");
    // As with string lists, the items in the text replace the existing ones. Each new item then
    // goes through ApplyProps, so it can hold dotted paths, references and further collections.
    collection->Clear();
    for (const TItemNode& item : Node.Value.Items) {
      TCollectionItem* made = nullptr;
      Guard(item.Line, [&] { made = collection->Add(); });
      ApplyProps(*made, item.Props);
    }
  }

  // Events are bound by name to a method of the root, whichever component they belong to. The
  // method has to be in the root's class table and its signature has to equal that of the event.
  // An empty std::any stands for nil.
  void BindMethod(TPersistent& Instance, const TPropInfo& Prop, const TPropNode& Node) {
    const TValueNode& v = Node.Value;
    if (IsIdentOf(v, "nil")) return Guard(Node.Line, [&] { Prop.SetMethod(Instance, std::any()); });
    if (v.Kind != TValueNode::vIdent || v.Text.find('.') != String::npos)
      Error(Node.Line,
            "Invalid value for property " + Prop.Name + ": " + KindName(v.Kind) + " where a method name is expected");
    const TMethodInfo* m = FRoot->ClassInfo() ? FRoot->ClassInfo()->FindMethod(v.Text) : nullptr;
    if (!m) Error(Node.Line, "Method " + v.Text + " not found in " + FRoot->ClassName());
    if (*m->Signature != *Prop.Signature) Error(Node.Line, "Method " + v.Text + " does not fit event " + Prop.Name);
    Guard(Node.Line, [&] { Prop.SetMethod(Instance, m->Bind(*FRoot)); });
  }

  // A component of the root, the root itself, or Module.Component of another module.
  TComponent* FindReferenced(const String& Name) const {
    if (SameText(Name, FRoot->Name())) return FRoot;
    const size_t dot = Name.find('.');
    // A plain name is searched in the root only. With a dot, the part before the first one names a
    // global component and the rest is looked up inside it.
    if (dot == String::npos) return FRoot->FindComponent(Name);
    const TComponent* module = FindGlobalComponent(Name.substr(0, dot));
    return module ? module->FindComponent(Name.substr(dot + 1)) : nullptr;
  }

  void ResolveFixups() {
    for (const TFixup& f : FFixups) {
      TComponent* found = FindReferenced(f.Name);
      if (!found) Error(f.Line, "Component " + f.Name + " not found for property " + f.Prop->Name);
      // Checked before the value is set, so the setter is not handed a component of a class the
      // property does not declare.
      if (f.Prop->RefClass && !found->InheritsFrom(*f.Prop->RefClass))
        Error(f.Line, "Component " + f.Name + " is not a " + f.Prop->RefClass->Name);
      Set(*f.Instance, *f.Prop, TValue(found), f.Line);
    }
  }

  const String& FResource;
  TComponent* FRoot;
  std::vector<TComponent*> FCreated;
  std::vector<TComponent*> FLoaded;
  std::vector<TFixup> FFixups;
};

// Fills an existing component. The text is parsed completely first, so a syntax error leaves Root
// untouched; an error during reading can leave it partly filled, and it is not deleted.
void ReadComponentText(const String& ResourceName, const String& Text, TComponent* Root) {
  const TObjectNode node = TParser(ResourceName, Text).ParseRoot();
  TFormReader(ResourceName, Root).Read(node, false);
}

// Creates the root from the class named in the text. With an Owner the new component is inserted
// there; with null it belongs to the caller.
TComponent* CreateComponentFromText(const String& ResourceName, const String& Text, TComponent* Owner) {
  const TObjectNode node = TParser(ResourceName, Text).ParseRoot();
  const TClassInfo* cls = FindClassInfo(node.ClassName);
  if (!cls) throw EFormResourceError(ResourceName, node.Line, "Class " + node.ClassName + " not found");
  if (!cls->Create)
    throw EFormResourceError(ResourceName, node.Line, "Class " + node.ClassName + " cannot be created here");
  TComponent* root = cls->Create(nullptr);
  TFormReader(ResourceName, root).Read(node, true);
  // The owner comes in only after reading has succeeded, so a failed read does not involve it.
  // Read deletes the root on its own failures; from here on that falls to this function.
  if (Owner) {
    try {
      Owner->InsertComponent(root);
    } catch (const std::exception& e) {
      delete root;
      throw EFormResourceError(ResourceName, node.Line, e.what());
    }
  }
  return root;
}

// --- writing

namespace {

// Writes printable ASCII in quotes and everything else as decimal # codes, so the output is pure
// ASCII and has no line breaks inside a string. The pieces touch, so the parser joins them without
// a +: a, line feed, b becomes 'a'#10'b'.
String QuoteString(const String& S) {
  String out;
  bool inQuotes = false;
  // Opens or closes the quotes only when the state changes, so neighbouring characters share one
  // pair.
  const auto quote = [&](bool On) {
    if (inQuotes != On) out += '\'';
    inQuotes = On;
  };
  for (size_t i = 0; i < S.size();) {
    const auto c = static_cast<uint8_t>(S[i]);
    if (c >= 0x20 && c < 0x7F) {
      quote(true);
      out += c == '\'' ? String("''") : String(1, static_cast<char>(c));
      ++i;
      continue;
    }
    // A code point (an invalid byte stands for itself).
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0xC0) {
      n = c >= 0xF0 ? 4 : (c >= 0xE0 ? 3 : 2);
      if (i + n <= S.size()) {
        // Masks the length bits off the lead byte, then each further byte adds six bits. For C3
        // A9, n is 2 and the mask 1F, which gives 3 << 6 | 29 hex = E9, written #233.
        cp = c & (0x3Fu >> (n - 1));
        for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<uint8_t>(S[i + k]) & 0x3Fu);
      } else {
        n = 1;
      }
    }
    quote(false);
    out += '#' + std::to_string(cp);
    i += n;
  }
  if (out.empty()) return "''";
  quote(false);
  return out;
}

// Builds the text in FOut by walking the tree from the root. FRoot also decides which events are
// written and how component references are spelled.
class TFormWriter {
 public:
  explicit TFormWriter(TComponent* Root) : FRoot(Root) {}

  String Write() {
    WriteComponent(FRoot, 0, FRoot->ClassName());
    return FOut;
  }

 private:
  void Line(int Indent, const String& Text) { FOut += String(static_cast<size_t>(Indent) * 2, ' ') + Text + '\n'; }

  void WriteComponent(TComponent* C, int Indent, const String& ClassName) {
    // With no name the header holds the class alone, the short form that ParseObject accepts.
    Line(Indent, "object " + (C->Name().empty() ? ClassName : C->Name() + ": " + ClassName));
    WriteProps(*C, "", Indent + 1);
    C->GetChildren(
        [&](TComponent* Child) {
          WriteComponent(Child, Indent + 1, Child->ClassInfo() ? Child->ClassInfo()->Name : Child->ClassName());
        },
        FRoot);
    Line(Indent, "end");
  }

  // Prefix is the dotted path to Instance, empty for a component or a collection item. Nested
  // objects thus become flat lines such as Font.Height at the same indent instead of blocks of
  // their own.
  void WriteProps(TPersistent& Instance, const String& Prefix, int Indent) {
    if (auto* strings = dynamic_cast<TStrings*>(&Instance); strings && strings->Count() > 0) {
      Line(Indent, Prefix + "Strings = (");
      for (int i = 0; i < strings->Count(); ++i)
        Line(Indent + 1, QuoteString(strings->Get(i)) + (i + 1 == strings->Count() ? ")" : ""));
    }
    if (const TClassInfo* info = Instance.ClassInfo()) {
      // Values first, then the events, each in table order.
      for (const bool events : {false, true}) {
        info->ForEachProp([&](const TPropInfo& p) {
          if ((p.Kind == TTypeKind::tkMethod) != events) return;
          // A component's name is already in its header. Items of a collection are not components,
          // so a Name property of theirs is still written.
          if (SameText(p.Name, "Name") && Prefix.empty() && dynamic_cast<TComponent*>(&Instance)) return;
          WriteProp(Instance, p, Prefix, Indent);
        });
      }
    }
    TDefinedProps defined;
    defined.DefinePropertiesOf(&Instance);
    for (const TDefinedProps::TEntry& e : defined.Entries) {
      if (!e.HasData || !e.Write) continue;
      TMemoryStream stream;
      e.Write(&stream);
      WriteBinary(Prefix + e.Name, stream, Indent);
    }
  }

  void WriteBinary(const String& Name, TMemoryStream& Stream, int Indent) {
    const auto* bytes = static_cast<const uint8_t*>(Stream.Memory());
    const int64_t size = Stream.Size();
    if (size == 0) return Line(Indent, Name + " = {}");
    Line(Indent, Name + " = {");
    // Rows of 32 bytes, or 64 digits, with the brace closing on the last. For 40 bytes, row 0 is
    // full; at row 32 the test 64 >= 40 holds, so the remaining 8 bytes get the brace.
    for (int64_t row = 0; row < size; row += 32) {
      String hex;
      for (int64_t i = row; i < std::min(size, row + 32); ++i) hex += IntToHex(bytes[i], 2);
      Line(Indent + 1, row + 32 >= size ? hex + "}" : hex);
    }
  }

  void WriteProp(TPersistent& Instance, const TPropInfo& P, const String& Prefix, int Indent) {
    // Applies to every kind, so a property that is not stored also drops the whole nested object
    // or collection behind it. IsWritten, further down, is asked only for simple values.
    if (!P.IsStored(Instance)) return;
    const String name = Prefix + P.Name;
    switch (P.Kind) {
      case TTypeKind::tkClass:
        if (TPersistent* nested = P.Object ? P.Object(Instance) : nullptr) WriteProps(*nested, name + ".", Indent);
        return;
      case TTypeKind::tkCollection: {
        auto* collection = dynamic_cast<TCollection*>(P.Object(Instance));
        if (!collection || collection->Count() == 0) return;
        Line(Indent, name + " = <");
        for (int i = 0; i < collection->Count(); ++i) {
          Line(Indent + 1, "item");
          WriteProps(*collection->Items(i), "", Indent + 2);
          Line(Indent + 1, "end");
        }
        // Removes the line break after the last "end", so the text reads "end>".
        FOut.pop_back();  // the collection closes on its last line
        FOut += ">\n";
        return;
      }
      case TTypeKind::tkMethod: {
        const auto [data, method] = P.GetMethod(Instance);
        // Only handlers that live on the root are written, because BindMethod looks for names
        // nowhere else.
        if (method && data == FRoot) Line(Indent, name + " = " + method);
        return;
      }
      default: break;
    }
    if (!P.IsWritten(Instance)) return;
    Line(Indent, name + " = " + FormatValue(P, P.Get(Instance)));
  }

  // The counterpart of Convert: each kind is spelled so that the reader accepts it for that kind
  // of property.
  String FormatValue(const TPropInfo& P, const TValue& V) const {
    switch (P.Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkColor: {
        const int64_t value = std::get<int64_t>(V);
        if (P.Idents)
          if (const char* ident = P.Idents->NameOf(value)) return ident;
        // Eight digits hold the low 32 bits, so a negative colour survives the trip: -16777211 is
        // written $FF000005 and read back as the same number.
        if (P.Kind == TTypeKind::tkColor) return String(1, '$').append(IntToHex(static_cast<uint32_t>(value), 8));
        return std::to_string(value);
      }
      case TTypeKind::tkFloat: {
        char buffer[64];
        // Without a given precision, std::to_chars yields the shortest digits that read back as
        // exactly the same double, with no influence from the locale.
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(V));
        return String(buffer, error == std::errc() ? end : buffer);
      }
      case TTypeKind::tkBoolean: return std::get<bool>(V) ? "True" : "False";
      case TTypeKind::tkEnumeration: {
        const int64_t value = std::get<int64_t>(V);
        return value >= 0 && static_cast<size_t>(value) < P.Enum->Names.size()
                   ? P.Enum->Names[static_cast<size_t>(value)]
                   : std::to_string(value);
      }
      case TTypeKind::tkSet: {
        const auto bits = static_cast<uint64_t>(std::get<int64_t>(V));
        String text = "[";
        for (size_t i = 0; i < P.Enum->Names.size() && i < 64; ++i) {
          if (!(bits >> i & 1)) continue;
          if (text.size() > 1) text += ", ";
          text += P.Enum->Names[i];
        }
        return text + "]";
      }
      case TTypeKind::tkString: return QuoteString(std::get<String>(V));
      case TTypeKind::tkComponent: {
        TComponent* c = std::get<TComponent*>(V);
        if (c == FRoot) return c->Name();
        // Components of the root go by plain name, others as Owner.Name, the two forms
        // FindReferenced resolves.
        if (c->Owner() == FRoot) return c->Name();
        return c->Owner() ? c->Owner()->Name() + "." + c->Name() : c->Name();
      }
      default: return "";
    }
  }

  TComponent* FRoot;
  String FOut;
};

// A static inside a function is built on first use, so registrars that run during static
// initialization find the map ready, whatever the order of the source files.
std::map<String, String>& Resources() {
  static std::map<String, String> resources;
  return resources;
}

}  // namespace

String WriteComponentText(TComponent* Root) { return TFormWriter(Root).Write(); }

TFormResourceRegistrar::TFormResourceRegistrar(const char* Name, const char* Text, size_t Size) {
  // Size is taken as given, so Text needs no terminating zero. Registering a name again replaces
  // its earlier text.
  Resources()[Name] = String(Text, Size);
}

// The match is exact, including case, unlike class names within a text. The pointer refers to the
// map's own string, and std::map does not move it when other entries are added.
const String* FindFormResource(const String& Name) {
  const auto it = Resources().find(Name);
  return it == Resources().end() ? nullptr : &it->second;
}

// Returns false when nothing is registered under the instance's own class name; ancestors' texts
// are not tried. If a text exists but cannot be read, the exception goes on to the caller.
bool InitInheritedComponent(TComponent* Instance) {
  const String name = Instance->ClassName();
  const String* text = FindFormResource(name);
  if (!text) return false;
  ReadComponentText(name, *text, Instance);
  return true;
}

}  // namespace vcl
