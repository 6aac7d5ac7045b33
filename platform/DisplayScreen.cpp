/*
 * Simulates the platform's screen and display layers: setters write a log line and update one
 * shared state, and layer 0 also passes its calls on to DirectFB's real primary layer. The two
 * getters at the end hand out objects that begin with a table of function pointers, and each
 * function casts that pointer back to its object. Settings live in the shared state and not in the
 * objects, so they outlast a Release and can be read by the query functions. The mutex is not
 * recursive, so a helper that locks it must be called before the caller takes it.
 */
#include "platform/DisplayScreen.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "platform/BoxRoot.h"
#include "platform/LogWriter.h"

namespace platform {
namespace {

// The size of the surfaces made for layers 1 to 3 and the size in their configuration, whatever
// the output resolution is.
constexpr int kVideoWidth = 720;
constexpr int kVideoHeight = 576;
// Two on the box; tests may ask for more.
constexpr int kMaxEncoders = 4;

struct LayerState {
  DFBRectangle screen{0, 0, 0, 0};
  DFBRectangle source{0, 0, 0, 0};
  int opacity = 255;
  int level = 0;
  DFBDisplayLayerOptions options = DLOP_NONE;
};

// All kMaxEncoders records are kept filled; encoderCount says how many of them callers can see.
struct ScreenState {
  std::array<ScreenEncoderConfig, kMaxEncoders> encoders{};
  std::array<DFBScreenMixerConfig, 1> mixers{};
  int encoderCount = 2;
  std::array<LayerState, kDisplayLayerCount> layers{};
  // The surfaces the video layers gave, so a provider playing into one
  // knows its layer.
  std::map<const IDirectFBSurface*, int> surfaces;
};

// The digital output's resolution as the box's boot set it: the file's first
// word, 720_576 when there is none or it names no resolution listed.
DFBScreenOutputResolution startResolution() {
  // A missing file leaves the name empty, which ends in the 720_576 default. This runs while
  // g_mutex is held, so it must not take that lock.
  std::ifstream in(resolvePath(kOutputModeFile));
  std::string name;
  in >> name;
  if (name == "1280_720") return DSOR_1280_720;
  if (name == "1920_1080") return DSOR_1920_1080;
  return DSOR_720_576;
}

// Encoder 0 starts as PAL with Y/C output, any other as digital, progressive, 50 Hz. The flags
// name just the fields filled in here, and outputSize() relies on that to know whether a
// resolution was given.
DFBScreenEncoderConfig defaultEncoder(int encoder) {
  DFBScreenEncoderConfig c{};
  if (encoder == 0) {
    c.flags = static_cast<DFBScreenEncoderConfigFlags>(DSECONF_TV_STANDARD | DSECONF_OUT_SIGNALS);
    c.tv_standard = DSETV_PAL;
    c.out_signals = DSOS_YC;
    return c;
  }
  c.flags = static_cast<DFBScreenEncoderConfigFlags>(DSECONF_TV_STANDARD | DSECONF_OUT_SIGNALS | DSECONF_SCANMODE |
                                                     DSECONF_FREQUENCY | DSECONF_RESOLUTION);
  c.tv_standard = DSETV_DIGITAL;
  c.out_signals = DSOS_YCBCR;
  c.scanmode = DSESM_PROGRESSIVE;
  c.frequency = DSEF_50HZ;
  c.resolution = startResolution();
  return c;
}

// Binds to the DirectFB part of the record, so a plain DirectFB configuration can be assigned
// while the platform's extra fields keep their values.
DFBScreenEncoderConfig& asDirectFb(ScreenEncoderConfig& c) { return c; }

// Guards everything state() returns; hold it for as long as the reference is used.
std::mutex g_mutex;
// Built on first use, which is when the output mode file is read, so the box root has to be set
// before that. Encoders beyond the visible count get defaults too, so raising the count later
// shows complete records.
ScreenState& state() {
  static ScreenState s = [] {
    ScreenState made;
    for (int i = 0; i < kMaxEncoders; ++i) asDirectFb(made.encoders[i]) = defaultEncoder(i == 0 ? 0 : 1);
    return made;
  }();
  return s;
}

void logLine(const std::string& line) { appendLogLine(kLayersLog, line); }

std::string rectText(int x, int y, int w, int h) {
  return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
}

// ---- display layers ----

struct LayerImpl {
  DisplayLayer iface;  // first, so the interface pointer is the object's
  int id;
  // May be null for layers 1 to 3; GetSurface then answers DFB_INVARG.
  IDirectFB* dfb;
  IDirectFBDisplayLayer* real;  // layer 0 only
};

// Valid because iface is the first member, so both pointers hold the same address.
LayerImpl* impl(DisplayLayer* thiz) { return reinterpret_cast<LayerImpl*>(thiz); }

void layerLog(DisplayLayer* thiz, const std::string& what) {
  logLine("layer " + std::to_string(impl(thiz)->id) + " " + what);
}

const char* layerName(int id) {
  static const char* const kNames[kDisplayLayerCount] = {"Primary Layer", "Secondary Graphics", "tmdlVss2",
                                                         "tmdlVss1"};
  return kNames[id];
}

// There is no reference count: one Release frees the object, and for layer 0 it first gives back
// the DirectFB layer held inside.
DFBResult layerRelease(DisplayLayer* thiz) {
  LayerImpl* l = impl(thiz);
  if (l->real) l->real->Release(l->real);
  delete l;
  return DFB_OK;
}

DFBResult layerGetDescription(DisplayLayer* thiz, DFBDisplayLayerDescription* desc) {
  if (!desc) return DFB_INVARG;
  LayerImpl* l = impl(thiz);
  if (l->real) return l->real->GetDescription(l->real, desc);
  *desc = DFBDisplayLayerDescription{};
  desc->type = DLTF_VIDEO;
  desc->caps = static_cast<DFBDisplayLayerCapabilities>(DLCAPS_SURFACE | DLCAPS_OPACITY | DLCAPS_SCREEN_LOCATION);
  std::snprintf(desc->name, sizeof desc->name, "%s", layerName(l->id));
  return DFB_OK;
}

DFBResult layerSetCooperativeLevel(DisplayLayer* thiz, DFBDisplayLayerCooperativeLevel level) {
  // Logged before the call is passed on, so a request that DirectFB refuses still shows in the
  // log.
  layerLog(thiz, "SetCooperativeLevel " + std::to_string(level));
  LayerImpl* l = impl(thiz);
  return l->real ? l->real->SetCooperativeLevel(l->real, level) : DFB_OK;
}

// Each call on a video layer creates a new surface. Layer 0 returns DirectFB's own, which is not
// entered in the surface map, so displayLayerOfSurface() gives -1 for it.
DFBResult layerGetSurface(DisplayLayer* thiz, IDirectFBSurface** surface) {
  if (!surface) return DFB_INVARG;
  layerLog(thiz, "GetSurface");
  LayerImpl* l = impl(thiz);
  if (l->real) return l->real->GetSurface(l->real, surface);
  if (!l->dfb) return DFB_INVARG;
  DFBSurfaceDescription desc{};
  desc.flags = static_cast<DFBSurfaceDescriptionFlags>(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
  desc.width = kVideoWidth;
  desc.height = kVideoHeight;
  desc.pixelformat = DSPF_ARGB;
  const DFBResult made = l->dfb->CreateSurface(l->dfb, &desc, surface);
  if (made == DFB_OK) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Assignment replaces an older entry, which matters when a new surface gets the address of one
    // already freed.
    state().surfaces[*surface] = l->id;
  }
  return made;
}

DFBResult layerSetOpacity(DisplayLayer* thiz, uint8_t opacity) {
  layerLog(thiz, "SetOpacity " + std::to_string(opacity));
  LayerImpl* l = impl(thiz);
  {
    // The value is stored before DirectFB is asked, so lastOpacity() gives the last value
    // requested even when the real layer refuses it. The block ends the lock before the DirectFB
    // call, as in the two rectangle setters below.
    std::lock_guard<std::mutex> lock(g_mutex);
    state().layers[l->id].opacity = opacity;
  }
  return l->real ? l->real->SetOpacity(l->real, opacity) : DFB_OK;
}

DFBResult layerSetSourceRectangle(DisplayLayer* thiz, int x, int y, int w, int h) {
  layerLog(thiz, "SetSourceRectangle " + rectText(x, y, w, h));
  LayerImpl* l = impl(thiz);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    state().layers[l->id].source = DFBRectangle{x, y, w, h};
  }
  return l->real ? l->real->SetSourceRectangle(l->real, x, y, w, h) : DFB_OK;
}

DFBResult layerSetScreenRectangle(DisplayLayer* thiz, int x, int y, int w, int h) {
  layerLog(thiz, "SetScreenRectangle " + rectText(x, y, w, h));
  LayerImpl* l = impl(thiz);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    state().layers[l->id].screen = DFBRectangle{x, y, w, h};
  }
  return l->real ? l->real->SetScreenRectangle(l->real, x, y, w, h) : DFB_OK;
}

// Layer 0 reports DirectFB's configuration. A video layer reports the fixed size and the options
// last stored by SetConfiguration, DLOP_NONE at the start.
DFBResult layerGetConfiguration(DisplayLayer* thiz, DFBDisplayLayerConfig* config) {
  if (!config) return DFB_INVARG;
  LayerImpl* l = impl(thiz);
  if (l->real) return l->real->GetConfiguration(l->real, config);
  *config = DFBDisplayLayerConfig{};
  config->flags = static_cast<DFBDisplayLayerConfigFlags>(DLCONF_WIDTH | DLCONF_HEIGHT | DLCONF_OPTIONS);
  config->width = kVideoWidth;
  config->height = kVideoHeight;
  std::lock_guard<std::mutex> lock(g_mutex);
  config->options = state().layers[l->id].options;
  return DFB_OK;
}

DFBResult layerSetConfiguration(DisplayLayer* thiz, const DFBDisplayLayerConfig* config) {
  if (!config) return DFB_INVARG;
  layerLog(thiz, "SetConfiguration flags " + std::to_string(config->flags) + " options " +
                     std::to_string(config->options));
  LayerImpl* l = impl(thiz);
  if (l->real) return l->real->SetConfiguration(l->real, config);
  // A video layer takes over only the options, and only when the flags name them; other fields are
  // logged by their flags at most and the call still succeeds.
  if (config->flags & DLCONF_OPTIONS) {
    std::lock_guard<std::mutex> lock(g_mutex);
    state().layers[l->id].options = config->options;
  }
  return DFB_OK;
}

DFBResult layerSetLevel(DisplayLayer* thiz, int level) {
  layerLog(thiz, "SetLevel " + std::to_string(level));
  LayerImpl* l = impl(thiz);
  // Layer 0's level is left to DirectFB and not stored here, so the stored levels are those of the
  // video layers.
  if (l->real) return l->real->SetLevel(l->real, level);
  std::lock_guard<std::mutex> lock(g_mutex);
  state().layers[l->id].level = level;
  return DFB_OK;
}

// ---- screen ----

struct ScreenImpl {
  DisplayScreen iface;
  IDirectFB* dfb;
};

DFBResult screenRelease(DisplayScreen* thiz) {
  delete reinterpret_cast<ScreenImpl*>(thiz);
  return DFB_OK;
}

// Builds a temporary layer for each id and releases it before the callback, which therefore gets
// an id and a description but no layer to keep. DFENUM_CANCEL ends the walk with DFB_OK, while a
// failing layer ends it with that layer's error. With a null dfb it stops at layer 0 with
// DFB_INVARG.
DFBResult screenEnumDisplayLayers(DisplayScreen* thiz, DisplayLayerCallback callback, void* context) {
  if (!callback) return DFB_INVARG;
  logLine("screen EnumDisplayLayers");
  IDirectFB* dfb = reinterpret_cast<ScreenImpl*>(thiz)->dfb;
  for (int id = 0; id < kDisplayLayerCount; ++id) {
    DisplayLayer* layer = nullptr;
    DFBResult r = getDisplayLayer(dfb, id, &layer);
    if (r != DFB_OK) return r;
    DFBDisplayLayerDescription desc{};
    r = layer->GetDescription(layer, &desc);
    layer->Release(layer);
    if (r != DFB_OK) return r;
    if (callback(static_cast<DFBDisplayLayerID>(id), desc, context) == DFENUM_CANCEL) break;
  }
  return DFB_OK;
}

DFBResult screenGetDescription(DisplayScreen*, DFBScreenDescription* desc) {
  if (!desc) return DFB_INVARG;
  *desc = DFBScreenDescription{};
  desc->caps = static_cast<DFBScreenCapabilities>(DSCCAPS_ENCODERS | DSCCAPS_MIXERS);
  std::snprintf(desc->name, sizeof desc->name, "%s", "Set-top screen");
  desc->mixers = 1;
  std::lock_guard<std::mutex> lock(g_mutex);
  desc->encoders = state().encoderCount;
  // One output is reported for each visible encoder.
  desc->outputs = state().encoderCount;
  return DFB_OK;
}

// The caller's array needs room for as many entries as GetDescription reports in encoders. The
// count is copied under the lock so that the filling can run without it.
DFBResult screenGetEncoderDescriptions(DisplayScreen*, DFBScreenEncoderDescription* descs) {
  if (!descs) return DFB_INVARG;
  int count;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    count = state().encoderCount;
  }
  for (int i = 0; i < count; ++i) {
    DFBScreenEncoderDescription& d = descs[i];
    d = DFBScreenEncoderDescription{};
    d.caps = static_cast<DFBScreenEncoderCapabilities>(DSECAPS_TV_STANDARDS | DSECAPS_OUT_SIGNALS |
                                                        DSECAPS_SCANMODE | DSECAPS_FREQUENCY | DSECAPS_RESOLUTION);
    d.type = i == 0 ? DSET_DIGITAL : DSET_TV;
    d.tv_standards = static_cast<DFBScreenEncoderTVStandards>(DSETV_PAL | DSETV_NTSC);
    d.out_signals = static_cast<DFBScreenOutputSignals>(DSOS_YC | DSOS_RGB | DSOS_YCBCR | (i == 0 ? DSOS_HDMI : 0));
    d.all_resolutions = static_cast<DFBScreenOutputResolution>(DSOR_720_576 | DSOR_1280_720 | DSOR_1920_1080);
    std::snprintf(d.name, sizeof d.name, "%s", i == 0 ? "Digital encoder" : "Analogue encoder");
  }
  return DFB_OK;
}

// Takes g_mutex itself, so calling it with the lock held would deadlock.
bool encoderInRange(int encoder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return encoder >= 0 && encoder < state().encoderCount;
}

// Copies just the DirectFB part, as the caller's record has no room for the platform's fields;
// encoderConfiguration() returns both.
DFBResult screenGetEncoderConfiguration(DisplayScreen*, int encoder, DFBScreenEncoderConfig* config) {
  if (!config || !encoderInRange(encoder)) return DFB_INVARG;
  std::lock_guard<std::mutex> lock(g_mutex);
  *config = state().encoders[encoder];
  return DFB_OK;
}

// The fields `flags` names, as "name value" pairs, in the record's order.
std::string encoderFieldsText(const ScreenEncoderConfig& c) {
  std::string text;
  // Each pair starts with a space, so the text can follow the flags number directly. A record
  // naming the TV standard and scan mode gives " tv_standard N scanmode M", and one naming nothing
  // gives an empty string.
  auto add = [&text](const char* name, long long value) { text += std::string(" ") + name + " " + std::to_string(value); };
  if (c.flags & DSECONF_TV_STANDARD) add("tv_standard", c.tv_standard);
  if (c.flags & DSECONF_OUT_SIGNALS) add("out_signals", c.out_signals);
  if (c.flags & DSECONF_CONNECTORS) add("out_connectors", c.out_connectors);
  if (c.flags & DSECONF_SCANMODE) add("scanmode", c.scanmode);
  if (c.flags & DSECONF_FREQUENCY) add("frequency", c.frequency);
  if (c.flags & DSECONF_RESOLUTION) add("resolution", c.resolution);
  if (c.flags & DSECONF_ADJUSTMENT)
    text += " adjustment " + std::to_string(c.adjustmentSelector) + " " + std::to_string(c.adjustmentValues[0]) + " " +
            std::to_string(c.adjustmentValues[1]);
  if (c.platformFlags & kEncoderDataServiceFlags)
    text += " data_services " + std::to_string(c.dataServices.teletext) + " " +
            std::to_string(c.dataServices.wideScreenSignalling) + " " + std::to_string(c.dataServices.closedCaptions);
  return text;
}

// Like the platform's driver, a configuration changes only what its flags name.
void applyEncoderFields(ScreenEncoderConfig& to, const ScreenEncoderConfig& c) {
  if (c.flags & DSECONF_TV_STANDARD) to.tv_standard = c.tv_standard;
  if (c.flags & DSECONF_OUT_SIGNALS) to.out_signals = c.out_signals;
  if (c.flags & DSECONF_CONNECTORS) to.out_connectors = c.out_connectors;
  if (c.flags & DSECONF_SCANMODE) to.scanmode = c.scanmode;
  if (c.flags & DSECONF_FREQUENCY) to.frequency = c.frequency;
  if (c.flags & DSECONF_RESOLUTION) to.resolution = c.resolution;
  if (c.flags & DSECONF_ADJUSTMENT) {
    to.adjustment = c.adjustment;
    to.adjustmentSelector = c.adjustmentSelector;
    to.adjustmentValues[0] = c.adjustmentValues[0];
    to.adjustmentValues[1] = c.adjustmentValues[1];
  }
  // The data services are copied as a whole when at least one of their flags is set, so the caller
  // must fill in all three.
  if (c.platformFlags & kEncoderDataServiceFlags) to.dataServices = c.dataServices;
  // Flags are merged, not replaced. Setting only the frequency on encoder 1 leaves its resolution
  // and the resolution flag in place, so outputSize() still finds it.
  to.flags = static_cast<DFBScreenEncoderConfigFlags>(to.flags | c.flags);
  to.platformFlags |= c.platformFlags;
}

DFBResult screenSetEncoderConfiguration(DisplayScreen*, int encoder, const ScreenEncoderConfig* config) {
  if (!config || !encoderInRange(encoder)) return DFB_INVARG;
  // Both flag words are joined into one logged number. The line is written before the lock is
  // taken, so file output does not hold up other users of the state.
  logLine("screen SetEncoderConfiguration " + std::to_string(encoder) + " flags " +
          std::to_string(config->flags | config->platformFlags) + encoderFieldsText(*config));
  std::lock_guard<std::mutex> lock(g_mutex);
  applyEncoderFields(state().encoders[encoder], *config);
  return DFB_OK;
}

// There is one mixer, index 0. Unlike an encoder's configuration, this record replaces the old one
// whole, including fields its flags do not name.
DFBResult screenSetMixerConfiguration(DisplayScreen*, int mixer, const DFBScreenMixerConfig* config) {
  if (!config || mixer != 0) return DFB_INVARG;
  logLine("screen SetMixerConfiguration " + std::to_string(mixer) + " layers " + std::to_string(config->layers));
  std::lock_guard<std::mutex> lock(g_mutex);
  state().mixers[0] = *config;
  return DFB_OK;
}

DFBResult screenGetMixerConfiguration(DisplayScreen*, int mixer, DFBScreenMixerConfig* config) {
  if (!config || mixer != 0) return DFB_INVARG;
  std::lock_guard<std::mutex> lock(g_mutex);
  *config = state().mixers[0];
  return DFB_OK;
}

}  // namespace

// Only screen 0 exists. The caller owns the new object and frees it through its Release; on
// failure the output pointer is left untouched. A null dfb is accepted here and matters only once
// the layers are enumerated.
DFBResult getDisplayScreen(IDirectFB* dfb, int id, DisplayScreen** screen) {
  if (!screen || id != 0) return DFB_IDNOTFOUND;
  auto* s = new ScreenImpl{};
  s->iface = DisplayScreen{screenRelease,
                           screenEnumDisplayLayers,
                           screenGetDescription,
                           screenGetEncoderDescriptions,
                           screenGetEncoderConfiguration,
                           screenSetEncoderConfiguration,
                           screenSetMixerConfiguration,
                           screenGetMixerConfiguration};
  s->dfb = dfb;
  *screen = &s->iface;
  return DFB_OK;
}

DFBResult getDisplayLayer(IDirectFB* dfb, int id, DisplayLayer** layer) {
  if (!layer || id < 0 || id >= kDisplayLayerCount) return DFB_IDNOTFOUND;
  IDirectFBDisplayLayer* real = nullptr;
  // Only layer 0 is backed by DirectFB and so needs dfb. The real layer is fetched before the
  // object is allocated, so a failure leaves nothing to free.
  if (id == 0) {
    if (!dfb) return DFB_INVARG;
    DFBResult r = dfb->GetDisplayLayer(dfb, DLID_PRIMARY, &real);
    if (r != DFB_OK) return r;
  }
  auto* l = new LayerImpl{};
  l->iface = DisplayLayer{layerRelease,       layerGetDescription,     layerSetCooperativeLevel,
                          layerGetSurface,    layerSetOpacity,         layerSetSourceRectangle,
                          layerSetScreenRectangle, layerGetConfiguration, layerSetConfiguration,
                          layerSetLevel};
  l->id = id;
  l->dfb = dfb;
  l->real = real;
  *layer = &l->iface;
  return DFB_OK;
}

// Returns a copy, or a zeroed record for an encoder outside the visible count. If the count drops
// between the check and the second lock, the index still lies within the array.
ScreenEncoderConfig encoderConfiguration(int encoder) {
  if (!encoderInRange(encoder)) return ScreenEncoderConfig{};
  std::lock_guard<std::mutex> lock(g_mutex);
  return state().encoders[encoder];
}

void setEncoderConfigurationForTest(int encoder, const DFBScreenEncoderConfig& config) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Checked against the array size and not the visible count, so a test can prepare an encoder
  // before raising the count. The platform's extra fields are cleared.
  if (encoder >= 0 && encoder < kMaxEncoders) state().encoders[encoder] = ScreenEncoderConfig{config, 0, 0, {0, 0}, {}};
}

void setScreenEncoderCountForTest(int count) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Clamped to 1 through kMaxEncoders: 0 becomes 1 and 9 becomes 4, which keeps every visible
  // index inside the array.
  state().encoderCount = count < 1 ? 1 : (count > kMaxEncoders ? kMaxEncoders : count);
}

void resetDisplayScreenForTest() {
  std::lock_guard<std::mutex> lock(g_mutex);
  ScreenState& s = state();
  // Drops the layer settings, mixer and surface map along with the encoders. The defaults must be
  // filled in again here because the initialiser in state() runs only once; this also reads the
  // output mode file afresh.
  s = ScreenState{};
  for (int i = 0; i < kMaxEncoders; ++i) asDirectFb(s.encoders[i]) = defaultEncoder(i == 0 ? 0 : 1);
}

DFBRectangle lastScreenRectangle(int layer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // An unknown layer gives the same empty rectangle as one whose screen rectangle was never set.
  if (layer < 0 || layer >= kDisplayLayerCount) return DFBRectangle{0, 0, 0, 0};
  return state().layers[layer].screen;
}

int lastOpacity(int layer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // -1 cannot be mistaken for a stored opacity, which is 0 to 255.
  if (layer < 0 || layer >= kDisplayLayerCount) return -1;
  return state().layers[layer].opacity;
}

int lastLevel(int layer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (layer < 0 || layer >= kDisplayLayerCount) return 0;
  return state().layers[layer].level;
}

DFBDimension outputSize() {
  static const struct {
    DFBScreenOutputResolution resolution;
    DFBDimension size;
  } kSizes[] = {{DSOR_640_480, {640, 480}},     {DSOR_720_480, {720, 480}},    {DSOR_720_576, {720, 576}},
                {DSOR_800_600, {800, 600}},     {DSOR_1024_768, {1024, 768}},  {DSOR_1280_720, {1280, 720}},
                {DSOR_1280_768, {1280, 768}},   {DSOR_1920_1080, {1920, 1080}}};
  std::lock_guard<std::mutex> lock(g_mutex);
  const ScreenState& s = state();
  // With exactly two encoders the second one decides the size, with any other count the first.
  const DFBScreenEncoderConfig& c = s.encoders[s.encoderCount == 2 ? 1 : 0];
  // The resolution counts only under the digital standard. An encoder set to digital with 1280_720
  // gives 1280 by 720; switched to NTSC it keeps that resolution but gives 720 by 480. A
  // resolution not in the table falls through to the size by standard.
  if ((c.flags & DSECONF_RESOLUTION) && c.tv_standard == DSETV_DIGITAL)
    for (const auto& row : kSizes)
      if (row.resolution == c.resolution) return row.size;
  // These standards have 525 lines, of which 480 carry the picture; the rest are treated as 576.
  const bool lines480 = c.tv_standard == DSETV_NTSC || c.tv_standard == DSETV_PAL_60 ||
                        c.tv_standard == DSETV_PAL_M || c.tv_standard == DSETV_NTSC_M_JPN;
  return DFBDimension{720, lines480 ? 480 : 576};
}

// The pointer is only compared with the stored keys, never followed. -1 means that no video layer
// gave this surface.
int displayLayerOfSurface(const IDirectFBSurface* surface) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto& surfaces = state().surfaces;
  const auto found = surfaces.find(surface);
  return found == surfaces.end() ? -1 : found->second;
}

}  // namespace platform
