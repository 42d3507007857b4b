/*
 * Tabulates the wrapper's own control ports, taking envelope and level defaults from a
 * default-made renderer settings object.
 */
#include "host/lv2/Ports.h"

#include "host/lib/Render.h"

namespace lv2host {

namespace {

// Must stay above ExtraPorts: within a file, initialisation follows definition order.
const host::TRenderSettings Renderer;

float Seconds(double Value) { return static_cast<float>(Value); }

}  // namespace

// Rows follow TExtraIndex, since the row number is the port's offset: polyphony, row 9, is port 24
// + 9 = 33.
const TExtraPort ExtraPorts[ExtraCount] = {
    {"invert1", "Invert osc 1", ekToggle, 0, 1, 0},
    {"invert2", "Invert osc 2", ekToggle, 0, 1, 0},
    {"invert3", "Invert osc 3", ekToggle, 0, 1, 0},
    {"am", "Osc 3 modulates amplitude", ekToggle, 0, 1, 0},
    {"attack", "Attack", ekSeconds, 0, 10, Seconds(Renderer.Envelope.Attack)},
    {"decay", "Decay", ekSeconds, 0, 10, Seconds(Renderer.Envelope.Decay)},
    {"sustain", "Sustain", ekLevel, 0, 1, Seconds(Renderer.Envelope.Sustain)},
    {"release", "Release", ekSeconds, 0, 10, Seconds(Renderer.Envelope.Release)},
    {"level", "Master level", ekLevel, 0, 2, Renderer.Gain},
    {"polyphony", "Polyphony", ekVoices, 1, MaxPolyphony, 64},
    {"bend_range", "Pitch bend range", ekSemitones, 0, 24, 2},
    {"midi_channel", "MIDI channel", ekChannel, 0, 16, 0},
};

}  // namespace lv2host
