// ternion-lv2-turtle PARAMS BUNDLE RANGES PRESETS PROGRAMS: writes the bundle's
// manifest.ttl and ternion.ttl from the plug-in's parameter table (as ternion-list-params
// writes it) and the wrapper's own ports, the ranges the wrapper holds port values to,
// and from the preset table (a line a preset: state file, name, attack, decay, sustain,
// release) the bundle's presets.ttl and the programs the wrapper selects by program
// change, so the description, the presets, the wrapper and the plug-in never drift apart.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/lib/Host.h"
#include "host/lib/PluginState.h"
#include "host/lv2/Ports.h"

namespace {

using namespace lv2host;

constexpr const char* ProjectUri = "urn:ternion:project";
constexpr const char* OutputGroupUri = "urn:ternion:lv2#out";
constexpr const char* LicenseUri = "http://opensource.org/licenses/MIT";
constexpr const char* Developers = "[ foaf:name \"The Ternion developers\" ]";
constexpr const char* PresetsFile = "presets.ttl";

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

struct TPreset {
  std::string Stem, Name;
  std::vector<uint8_t> State;
  double Envelope[4] = {};  // attack, decay, sustain, release, in the order of their ports
};

constexpr int32_t StateVersion = 12;  // the layout the port values are read from

int32_t GetInt32(const std::vector<uint8_t>& Bytes, size_t At) {
  uint32_t v = 0;
  for (size_t b = 0; b < 4; ++b) v |= uint32_t{Bytes[At + b]} << (8 * b);
  return static_cast<int32_t>(v);
}

bool ReadState(const std::string& Path, std::vector<uint8_t>& State, std::string& Error) {
  std::ifstream in(Path, std::ios::binary);
  State.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.eof() && !in)
    Error = std::string("cannot read ").append(Path);
  else if (State.size() != host::TSynthState::Size || GetInt32(State, host::TSynthState::VersionOffset) != StateVersion)
    Error = Path + ": not a state of version " + std::to_string(StateVersion) + " (" +
            std::to_string(host::TSynthState::Size) + " bytes)";
  return Error.empty();
}

// The state files lie beside the table.
bool ReadPresets(const std::string& Path, std::vector<TPreset>& Presets, std::string& Error) {
  std::ifstream in(Path);
  if (!in) {
    Error = std::string("cannot read ").append(Path);
    return false;
  }
  const std::string folder = Path.substr(0, Path.find_last_of('/') + 1);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string file;
    TPreset preset;
    if (!std::getline(fields, file, '\t') || !std::getline(fields, preset.Name, '\t') ||
        !(fields >> preset.Envelope[0] >> preset.Envelope[1] >> preset.Envelope[2] >> preset.Envelope[3]) ||
        file.size() <= 6 || file.substr(file.size() - 6) != ".state") {
      Error = Path + ": not a preset line: " + line;
      return false;
    }
    preset.Stem = file.substr(0, file.size() - 6);
    if (!ReadState(folder + file, preset.State, Error)) return false;
    Presets.push_back(std::move(preset));
  }
  if (Presets.empty()) Error = Path + ": no presets";
  return !Presets.empty();
}

std::string PresetUri(const TPreset& Preset) { return std::string(PluginUri).append("#preset-").append(Preset.Stem); }

std::string Base64(const std::vector<uint8_t>& Bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < Bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, Bytes.size() - i);
    uint32_t group = 0;
    for (size_t b = 0; b < 3; ++b) group = group << 8 | (b < n ? Bytes[i + b] : 0u);
    for (size_t d = 0; d < 4; ++d) out += d <= n ? digits[group >> (18 - 6 * d) & 63] : '=';
  }
  return out;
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

// The unit a parameter's role has, if any.
std::string ParamExtra(const TParam& Param) {
  if (Param.Role == "shape") return ShapePoints();
  std::string out = " ;\n    lv2:portProperty lv2:integer";
  if (Param.Role == "coarse") out += " ;\n    units:unit units:semitone12TET";
  if (Param.Role == "fine" || Param.Role == "detune") out += " ;\n    units:unit units:cent";
  return out;
}

// "Omni" or one channel.
std::string ChannelPoints() {
  std::string out =
      " ;\n    lv2:portProperty lv2:integer , lv2:enumeration ;\n    lv2:scalePoint [ rdfs:label \"Omni\" ; rdf:value "
      "0.0 ]";
  for (int c = 1; c <= 16; ++c)
    out.append(" ;\n    lv2:scalePoint [ rdfs:label \"")
        .append(std::to_string(c))
        .append("\" ; rdf:value ")
        .append(Number(c))
        .append(" ]");
  return out;
}

std::string ExtraOf(const TExtraPort& Port) {
  switch (Port.Kind) {
    case ekToggle: return " ;\n    lv2:portProperty lv2:toggled";
    case ekSeconds: return " ;\n    units:unit units:s";
    case ekVoices: return " ;\n    lv2:portProperty lv2:integer";
    case ekSemitones: return " ;\n    lv2:portProperty lv2:integer ;\n    units:unit units:semitone12TET";
    case ekChannel: return ChannelPoints();
    case ekLevel: break;
  }
  return "";
}

std::string Describe(const std::vector<TParam>& Params) {
  std::ostringstream out;
  out << "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
         "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
         "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
         "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
         "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
         "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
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
         "  doap:license <"
      << LicenseUri << "> ;\n  lv2:project <" << ProjectUri
      << "> ;\n"
         // Even: a release.
         "  lv2:minorVersion 2 ;\n  lv2:microVersion 0 ;\n"
         "  lv2:requiredFeature urid:map ;\n"
         "  lv2:optionalFeature lv2:hardRTCapable , work:schedule ;\n"
         "  lv2:extensionData state:interface , work:interface ;\n"
      << "  pg:mainOutput <" << OutputGroupUri << "> ;\n"
      << "  ui:ui <" << UiUri
      << "> ;\n"
         "  lv2:port [\n    a lv2:InputPort , atom:AtomPort ;\n    atom:bufferType atom:Sequence ;\n"
         "    atom:supports midi:MidiEvent ;\n    lv2:designation lv2:control ;\n"
      << "    lv2:index " << MidiPort << " ;\n    lv2:symbol \"midi_in\" ;\n    lv2:name \"MIDI in\"\n  ]";
  const char* sides[2][3] = {{"out_left", "Left", "pg:left"}, {"out_right", "Right", "pg:right"}};
  for (uint32_t s = 0; s < 2; ++s)
    out << " , [\n    a lv2:OutputPort , lv2:AudioPort ;\n    lv2:index " << OutLeftPort + s << " ;\n    lv2:symbol \""
        << sides[s][0] << "\" ;\n    lv2:name \"" << sides[s][1] << "\" ;\n    pg:group <" << OutputGroupUri
        << "> ;\n    lv2:designation " << sides[s][2] << "\n  ]";
  for (const TParam& p : Params)
    ControlPort(out, FirstParamPort + static_cast<uint32_t>(p.Index), Symbol(p.Name), p.Name, p.Min, p.Max, p.Default,
                ParamExtra(p));
  for (uint32_t x = 0; x < ExtraCount; ++x) {
    const TExtraPort& port = ExtraPorts[x];
    ControlPort(out, FirstExtraPort + x, port.Symbol, port.Name, port.Min, port.Max, port.Default, ExtraOf(port));
  }
  out << " .\n\n";
  out << "<" << OutputGroupUri
      << ">\n  a pg:OutputGroup , pg:StereoGroup ;\n  lv2:symbol \"out\" ;\n  rdfs:label \"Output\" .\n\n";
  out << "<" << ProjectUri << ">\n  a doap:Project ;\n  doap:name \"Ternion\" ;\n  doap:license <" << LicenseUri
      << "> ;\n  doap:developer " << Developers << " ;\n  doap:maintainer " << Developers << " .\n\n";
  // The key the plug-in's own state is saved under, as presets name it too.
  out << "<" << StateKeyUri
      << ">\n  a rdf:Property ;\n  rdfs:label \"Ternion state\" ;\n"
         "  rdfs:comment \"The plug-in's own saved state: its parameters and switches.\" ;\n"
         "  rdfs:range atom:Chunk .\n\n";
  // The editor is the instance's own: it needs the instance and a window to live in.
  out << "<" << UiUri << ">\n"
      << "  a ui:X11UI ;\n"
         "  lv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
         "  lv2:optionalFeature ui:resize , ui:touch , ui:noUserResize ;\n"
         "  lv2:extensionData ui:idleInterface .\n";
  return out.str();
}

std::string Manifest(const std::vector<TPreset>& Presets) {
  std::ostringstream out;
  out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
         "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
         "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n\n"
      << "<" << PluginUri << ">\n  a lv2:Plugin , lv2:InstrumentPlugin ;\n  lv2:binary <" << WrapperBinary
      << "> ;\n  rdfs:seeAlso <ternion.ttl> .\n\n"
      << "<" << UiUri << ">\n  a ui:X11UI ;\n  ui:binary <" << WrapperBinary << "> ;\n  rdfs:seeAlso <ternion.ttl> .\n";
  for (const TPreset& preset : Presets)
    out << "\n<" << PresetUri(preset) << ">\n  a pset:Preset ;\n  lv2:appliesTo <" << PluginUri << "> ;\n  rdfs:label "
        << Quoted(preset.Name) << " ;\n  rdfs:seeAlso <" << PresetsFile << "> .\n";
  return out.str();
}

// Each preset holds the plug-in's state and the ports' values it gives, so a host shows
// the preset's values on its controls; the wrapper's envelope lives in the ports only.
std::string PresetsTurtle(const std::vector<TParam>& Params, const std::vector<TPreset>& Presets) {
  std::ostringstream out;
  out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
         "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
         "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
         "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n"
         "# Written by the build from the preset table; do not edit.\n";
  for (const TPreset& preset : Presets) {
    out << "<" << PresetUri(preset) << ">\n  a pset:Preset ;\n  lv2:appliesTo <" << PluginUri << "> ;\n  rdfs:label "
        << Quoted(preset.Name) << " ;\n  lv2:port";
    const char* separator = " ";
    const auto port = [&](const std::string& Symbol, double Value) {
      out << separator << "[\n    lv2:symbol " << Quoted(Symbol) << " ;\n    pset:value " << Number(Value) << "\n  ]";
      separator = " , ";
    };
    for (const TParam& p : Params)
      port(Symbol(p.Name), GetInt32(preset.State, host::TSynthState::ParamsOffset + 4 * static_cast<size_t>(p.Index)));
    for (uint32_t f = 0; f < 4; ++f)
      port(ExtraPorts[xInvert1 + f].Symbol, preset.State[host::TSynthState::InvertOffset + f] ? 1 : 0);
    for (uint32_t e = 0; e < 4; ++e) port(ExtraPorts[xAttack + e].Symbol, preset.Envelope[e]);
    out << " ;\n  state:state [\n    <" << StateKeyUri << "> \"" << Base64(preset.State)
        << "\"^^xsd:base64Binary\n  ] .\n\n";
  }
  return out.str();
}

// Initialisers of the wrapper's programs, in the table's order.
std::string Programs(const std::vector<TPreset>& Presets) {
  std::string out = "// Written by the build from the preset table.\n";
  for (const TPreset& preset : Presets) {
    out.append("{").append(Quoted(preset.Name)).append(", {");
    for (uint8_t byte : preset.State) out.append(std::to_string(byte)).append(",");
    out.append("}");
    for (double value : preset.Envelope) out.append(", ").append(Number(value)).append("f");
    out.append("},\n");
  }
  return out;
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
  if (argc != 6) {
    std::fprintf(stderr, "usage: ternion-lv2-turtle PARAMS BUNDLE RANGES PRESETS PROGRAMS\n");
    return 2;
  }
  std::vector<TParam> params;
  std::vector<TPreset> presets;
  std::string error;
  if (!ReadParams(argv[1], params, error) || !ReadPresets(argv[4], presets, error)) {
    std::fprintf(stderr, "ternion-lv2-turtle: %s\n", error.c_str());
    return 1;
  }
  const std::string bundle = argv[2];
  if (!Write(bundle + "/manifest.ttl", Manifest(presets)) || !Write(bundle + "/ternion.ttl", Describe(params)) ||
      !Write(bundle + "/" + PresetsFile, PresetsTurtle(params, presets))) {
    std::fprintf(stderr, "ternion-lv2-turtle: cannot write into %s\n", bundle.c_str());
    return 1;
  }
  for (const auto& [path, text] : {std::pair{argv[3], Ranges(params)}, std::pair{argv[5], Programs(presets)}})
    if (!Write(path, text)) {
      std::fprintf(stderr, "ternion-lv2-turtle: cannot write %s\n", path);
      return 1;
    }
  return 0;
}
