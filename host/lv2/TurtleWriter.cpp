// ternion-lv2-turtle PARAMS BUNDLE RANGES: writes the bundle's manifest.ttl and
// ternion.ttl from the plug-in's parameter table (as ternion-list-params writes it) and
// the wrapper's own ports, and the ranges the wrapper holds port values to, so the
// description, the wrapper and the plug-in never drift apart.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/lib/Host.h"
#include "host/lv2/Ports.h"

namespace {

using namespace lv2host;

struct TParam {
  int Index = 0;
  std::string Role, Name;
  int Min = 0, Max = 0, Default = 0;
};

bool ReadParams(const std::string& Path, std::vector<TParam>& Params, std::string& Error) {
  std::ifstream in(Path);
  if (!in) {
    Error = std::string("cannot read ").append(Path);
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    TParam p;
    std::string index, min, max, def;
    if (!std::getline(fields, index, '\t') || !std::getline(fields, p.Role, '\t') || !std::getline(fields, min, '\t') ||
        !std::getline(fields, max, '\t') || !std::getline(fields, def, '\t') || !std::getline(fields, p.Name)) {
      Error = Path + ": not a parameter line: " + line;
      return false;
    }
    p.Index = std::stoi(index), p.Min = std::stoi(min), p.Max = std::stoi(max), p.Default = std::stoi(def);
    if (p.Index != static_cast<int>(Params.size()) || p.Min > p.Max || p.Default < p.Min || p.Default > p.Max) {
      Error = Path + ": parameter out of order or range: " + line;
      return false;
    }
    Params.push_back(p);
  }
  if (Params.size() != ParamCount) {
    Error = Path + ": " + std::to_string(Params.size()) + " parameters, the wrapper has ports for " +
            std::to_string(ParamCount);
    return false;
  }
  return true;
}

// "Osc 1 stereo phase offset" gives "osc1_stereo_phase_offset".
std::string Symbol(const std::string& Name) {
  std::string out;
  for (size_t i = 0; i < Name.size(); ++i) {
    const auto c = static_cast<unsigned char>(Name[i]);
    if (std::isalnum(c)) {
      out += static_cast<char>(std::tolower(c));
    } else if (!out.empty() && out.back() != '_' &&
               !(std::isalpha(static_cast<unsigned char>(out.back())) && i + 1 < Name.size() &&
                 std::isdigit(static_cast<unsigned char>(Name[i + 1])))) {
      out += '_';
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) return std::string("p").append(out);
  return out;
}

std::string Quoted(const std::string& Text) {
  std::string out = "\"";
  for (char c : Text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// A decimal Turtle reads as a number with a fraction.
std::string Number(double Value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", Value);
  std::string out = text;
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

void ControlPort(std::ostream& Out, uint32_t Index, const std::string& Symbol, const std::string& Name, double Min,
                 double Max, double Default, const std::string& Extra) {
  Out << " , [\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " << Index << " ;\n    lv2:symbol "
      << Quoted(Symbol) << " ;\n    lv2:name " << Quoted(Name) << " ;\n    lv2:default " << Number(Default)
      << " ;\n    lv2:minimum " << Number(Min) << " ;\n    lv2:maximum " << Number(Max) << Extra << "\n  ]";
}

std::string ShapePoints() {
  std::string out = " ;\n    lv2:portProperty lv2:integer , lv2:enumeration";
  // Built by appending: GCC 12 warns falsely on sums that start with a literal.
  const auto point = [&out](const std::string& Label, int Value) {
    out.append(" ;\n    lv2:scalePoint [ rdfs:label ")
        .append(Quoted(Label))
        .append(" ; rdf:value ")
        .append(Number(Value))
        .append(" ]");
  };
  for (int s = 0; s <= host::wsNoise; ++s) point(host::WaveShapeName(static_cast<host::TWaveShape>(s)), s);
  // Shape 6 is the custom wave; this host sets none, so it plays the saw.
  point("Custom", host::wsNoise + 1);
  return out;
}

std::string Describe(const std::vector<TParam>& Params) {
  std::ostringstream out;
  out << "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
         "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
         "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
         "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
         "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
         "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
         "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
         "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
         "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
         "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n"
         "# Written by the build from the plug-in's parameter table; do not edit.\n"
      << "<" << PluginUri << ">\n"
      << "  a lv2:Plugin , lv2:InstrumentPlugin ;\n"
         "  doap:name \"Ternion\" ;\n"
         "  rdfs:comment \"A three-oscillator synthesizer.\" ;\n"
         "  lv2:minorVersion 1 ;\n  lv2:microVersion 0 ;\n"
         "  lv2:requiredFeature urid:map ;\n"
         "  lv2:optionalFeature work:schedule ;\n"
         "  lv2:extensionData state:interface , work:interface ;\n"
      << "  ui:ui <" << UiUri
      << "> ;\n"
         "  lv2:port [\n    a lv2:InputPort , atom:AtomPort ;\n    atom:bufferType atom:Sequence ;\n"
         "    atom:supports midi:MidiEvent ;\n    lv2:designation lv2:control ;\n"
      << "    lv2:index " << MidiPort << " ;\n    lv2:symbol \"midi_in\" ;\n    lv2:name \"MIDI in\"\n  ]";
  const char* sides[2][2] = {{"out_left", "Left"}, {"out_right", "Right"}};
  for (uint32_t s = 0; s < 2; ++s)
    out << " , [\n    a lv2:OutputPort , lv2:AudioPort ;\n    lv2:index " << OutLeftPort + s << " ;\n    lv2:symbol \""
        << sides[s][0] << "\" ;\n    lv2:name \"" << sides[s][1] << "\"\n  ]";
  for (const TParam& p : Params)
    ControlPort(out, FirstParamPort + static_cast<uint32_t>(p.Index), Symbol(p.Name), p.Name, p.Min, p.Max, p.Default,
                p.Role == "shape" ? ShapePoints() : " ;\n    lv2:portProperty lv2:integer");
  for (uint32_t x = 0; x < ExtraCount; ++x) {
    const TExtraPort& port = ExtraPorts[x];
    const char* extra = port.Kind == ekToggle    ? " ;\n    lv2:portProperty lv2:toggled"
                        : port.Kind == ekSeconds ? " ;\n    units:unit units:s"
                        : port.Kind == ekVoices  ? " ;\n    lv2:portProperty lv2:integer"
                                                 : "";
    ControlPort(out, FirstExtraPort + x, port.Symbol, port.Name, port.Min, port.Max, port.Default, extra);
  }
  out << " .\n\n";
  // The editor is the instance's own: it needs the instance and a window to live in.
  out << "<" << UiUri << ">\n"
      << "  a ui:X11UI ;\n"
         "  lv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
         "  lv2:optionalFeature ui:resize , ui:touch , ui:noUserResize ;\n"
         "  lv2:extensionData ui:idleInterface .\n";
  return out.str();
}

std::string Manifest() {
  std::ostringstream out;
  out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
         "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n\n"
      << "<" << PluginUri << ">\n  a lv2:Plugin , lv2:InstrumentPlugin ;\n  lv2:binary <" << WrapperBinary
      << "> ;\n  rdfs:seeAlso <ternion.ttl> .\n\n"
      << "<" << UiUri << ">\n  a ui:X11UI ;\n  ui:binary <" << WrapperBinary << "> ;\n  rdfs:seeAlso <ternion.ttl> .\n";
  return out.str();
}

// Initialisers of a table of {minimum, maximum, read by a voice's start}, one a
// parameter: the stereo phase offsets and the randomness set a new voice's phases.
std::string Ranges(const std::vector<TParam>& Params) {
  std::string out = "// Written by the build from the plug-in's parameter table.\n";
  for (const TParam& p : Params) {
    const bool starts = p.Role == "phase" || p.Role == "global";
    out.append("{")
        .append(std::to_string(p.Min))
        .append(", ")
        .append(std::to_string(p.Max))
        .append(starts ? ", true},\n" : ", false},\n");
  }
  return out;
}

bool Write(const std::string& Path, const std::string& Text) {
  std::ofstream out(Path, std::ios::binary);
  out << Text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ternion-lv2-turtle PARAMS BUNDLE RANGES\n");
    return 2;
  }
  std::vector<TParam> params;
  std::string error;
  if (!ReadParams(argv[1], params, error)) {
    std::fprintf(stderr, "ternion-lv2-turtle: %s\n", error.c_str());
    return 1;
  }
  const std::string bundle = argv[2];
  if (!Write(bundle + "/manifest.ttl", Manifest()) || !Write(bundle + "/ternion.ttl", Describe(params))) {
    std::fprintf(stderr, "ternion-lv2-turtle: cannot write into %s\n", bundle.c_str());
    return 1;
  }
  if (!Write(argv[3], Ranges(params))) {
    std::fprintf(stderr, "ternion-lv2-turtle: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
