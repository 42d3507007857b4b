#pragma once
// Form resources in the framework's text form:
//
//   object Name: TClass            (the root names the instance's own class)
//     Left = 10                    integers: -12, $FF; floats: 1.5, -2e-3
//     Caption = 'It''s'#13#10'on'   strings: quoted runs and #code points, joined by +
//     Visible = False              identifiers: Booleans, enumerations, colours, references, events
//     Anchors = [akLeft, akTop]    sets
//     Font.Height = -11            properties of nested objects
//     Lines.Strings = ('a' 'b')    the lines of a string list
//     DIB = { 0A0B0C }             binary data of a property the class defines itself
//     Items = < item Width = 3 end item end >   collections
//     OnClick = ButtonClick        a published method of the root
//     object Child: TClass … end   nested components, owned by the root
//   end
//
// Comments are not part of the format. Reading builds the tree with the root as owner,
// applies properties in file order, binds events by name, resolves references once the
// whole tree exists and calls Loaded. A fault raises EFormResourceError naming the
// resource, the line and the problem, after freeing every component the reader made.
#include <cstdint>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Streams.h"

namespace vcl {

class EFormResourceError : public EReadError {
 public:
  EFormResourceError(const String& AResource, int ALine, const String& AProblem);
  String Resource;
  int Line;
  String Problem;
};

// Reads Text into Root, whose class (or one of its bases) the resource must name.
void ReadComponentText(const String& ResourceName, const String& Text, TComponent* Root);
// Makes the root from the registered class the resource names, owned by Owner.
TComponent* CreateComponentFromText(const String& ResourceName, const String& Text, TComponent* Owner);
// The text of Root and the components it writes as its children; only values that
// differ from the declared defaults are written.
String WriteComponentText(TComponent* Root);

// Resources compiled into the binary, registered by name before main runs.
struct TFormResourceRegistrar {
  TFormResourceRegistrar(const char* Name, const char* Text, size_t Size);
};
// The text of a compiled-in resource, or null.
const String* FindFormResource(const String& Name);
// Reads the compiled-in resource named like Instance's class into it (a form or data
// module calls this from its constructor); false when there is none.
bool InitInheritedComponent(TComponent* Instance);

}  // namespace vcl
