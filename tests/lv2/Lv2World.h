/*
 * Loads the built LV2 bundle for a test host and passes plug-in state in and out as raw bytes.
 * World() builds one TWorld on first use and keeps it for the rest of the process, so the bundle
 * is loaded once and Plugin stays valid with it. TUridMap hands out the numeric ids that host and
 * instance must agree on, so the map given at instantiation has to be the one given to
 * RestoreBlob. StateBlob makes the bytes, RestoreBlob feeds them to an instance and SaveBlob reads
 * them back.
 */
#pragma once
// What every LV2 test host here needs: URIDs, and the bundle of the build loaded into a
// lilv world once per process.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lv2test {

constexpr const char* PluginUri = "urn:ternion:lv2";

// The feature and the map object point into this very object, so it must stay where it is and
// outlive the instances that were given them.
class TUridMap {
 public:
  TUridMap() : FFeature{LV2_URID__map, &FMap} {}
  LV2_URID Map(const char* Uri) {
    // The size is taken before the insertion, so ids run 1, 2, 3 and never 0, which LV2 reserves.
    // For a known URI emplace adds nothing and the old id comes back.
    const auto [at, added] = FIds.emplace(Uri, static_cast<LV2_URID>(FIds.size() + 1));
    return at->second;
  }
  const LV2_Feature* Feature() const { return &FFeature; }
  LV2_URID_Map* MapObject() { return &FMap; }

 private:
  static LV2_URID Callback(LV2_URID_Map_Handle Handle, const char* Uri) {
    return static_cast<TUridMap*>(Handle)->Map(Uri);
  }
  std::map<std::string, LV2_URID> FIds;
  LV2_URID_Map FMap{this, Callback};
  LV2_Feature FFeature;
};

struct TWorld {
  TWorld() : World(lilv_world_new()) {
    // The slash at the end is needed: lilv takes a bundle as the URI of a directory.
    LilvNode* bundle = lilv_new_file_uri(World, nullptr, TERNION_LV2_BUNDLE "/");
    lilv_world_load_bundle(World, bundle);
    lilv_node_free(bundle);
    LilvNode* uri = lilv_new_uri(World, PluginUri);
    // The world owns the plug-in; the pointer is null if the bundle has no plug-in of this URI.
    Plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(World), uri);
    lilv_node_free(uri);
  }
  ~TWorld() { lilv_world_free(World); }
  // A copy would free the same world twice.
  TWorld(const TWorld&) = delete;
  TWorld& operator=(const TWorld&) = delete;
  // The index of the port with this symbol.
  uint32_t Port(const char* Symbol) const {
    LilvNode* symbol = lilv_new_string(World, Symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(Plugin, symbol);
    lilv_node_free(symbol);
    // UINT32_MAX stands for an unknown symbol.
    return port ? lilv_port_get_index(Plugin, port) : UINT32_MAX;
  }
  LilvWorld* World;
  const LilvPlugin* Plugin = nullptr;
};

inline TWorld& World() {
  static TWorld world;
  return world;
}

inline const LV2_State_Interface* StateInterface(LilvInstance* Instance) {
  return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(Instance, LV2_STATE__interface));
}

// The plug-in's own bytes through the state interface, as a host that keeps no port
// values hands them over.
inline LV2_State_Status RestoreBlob(LilvInstance* Instance, TUridMap& Map, const std::vector<uint8_t>& Blob) {
  struct TSource {
    const std::vector<uint8_t>* Bytes;
    uint32_t Chunk;
  } source{&Blob, Map.Map(LV2_ATOM__Chunk)};
  // The key is ignored: whatever the plug-in asks for, it gets the whole blob as a chunk. The
  // pointer leads into Blob, which outlives the restore call.
  const auto retrieve = [](LV2_State_Handle Handle, uint32_t, size_t* Size, uint32_t* Type,
                           uint32_t* Flags) -> const void* {
    const auto* b = static_cast<const TSource*>(Handle);
    *Size = b->Bytes->size(), *Type = b->Chunk, *Flags = LV2_STATE_IS_POD;
    return b->Bytes->data();
  };
  const LV2_State_Interface* iface = StateInterface(Instance);
  return iface ? iface->restore(lilv_instance_get_handle(Instance), retrieve, &source, 0, nullptr)
               : LV2_STATE_ERR_UNKNOWN;
}

inline std::vector<uint8_t> SaveBlob(LilvInstance* Instance) {
  std::vector<uint8_t> blob;
  const auto store = [](LV2_State_Handle Handle, uint32_t, const void* Value, size_t Size, uint32_t,
                        uint32_t) -> LV2_State_Status {
    const auto* bytes = static_cast<const uint8_t*>(Value);
    // Copies the bytes, as Value need not last beyond this call; a second store would replace the
    // first.
    static_cast<std::vector<uint8_t>*>(Handle)->assign(bytes, bytes + Size);
    return LV2_STATE_SUCCESS;
  };
  if (const LV2_State_Interface* iface = StateInterface(Instance))
    iface->save(lilv_instance_get_handle(Instance), store, &blob, 0, nullptr);
  return blob;
}

// A state of the current layout: the version, the 21 parameters (Values), the switches.
inline std::vector<uint8_t> StateBlob(const std::vector<int32_t>& Values, const std::vector<uint8_t>& Flags) {
  std::vector<int32_t> words(22, 0);
  words[0] = 12;
  // Missing values stay 0 and those past the 21st are dropped.
  for (size_t p = 0; p < Values.size() && p < 21; ++p) words[1 + p] = Values[p];
  std::vector<uint8_t> blob(4 * words.size());
  // Little-endian whatever the machine: the version 12 becomes 0c 00 00 00.
  for (size_t w = 0; w < words.size(); ++w)
    for (size_t b = 0; b < 4; ++b) blob[4 * w + b] = static_cast<uint8_t>(static_cast<uint32_t>(words[w]) >> (8 * b));
  blob.insert(blob.end(), Flags.begin(), Flags.end());
  // The 22 words take 88 bytes, which leaves 4 for the switches: fewer are filled up with 0, more
  // are cut off.
  blob.resize(92, 0);
  return blob;
}

}  // namespace lv2test
