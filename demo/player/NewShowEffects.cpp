// The files of a new show made with "--new DIR --template effects": the
// basic show's sprites with a full-screen effect, shaders of their own and
// added light, each shader a commented example of what shaders can read.
#include "NewShow.h"

#include <string>

namespace kelvane
{

namespace
{

// Replaces the basic kelvane.scenes because it is written after it. It puts the pulse and glow
// entities between backdrop (layer 0) and star (now layer 2). The shader names match files that
// EffectsShowFiles writes under shaders/. Glow uses the star sprite only for its quad, with tracks
// of its own that follow the star's path.
const char kScenes[] = R"(; The scenes, numbered in the order of [scenes]: main is 0. The track
; "[SCENEID]" picks the scene shown. The screen is 1920 x 1080 units,
; (0, 0) is its centre, y grows up. Entities are drawn layer by layer, the
; lowest first; "Effects" in docs/authoring.md has every key used here.
[scenes]
* = main

[main]
entities* = backdrop
entities* = pulse
entities* = glow
entities* = star

; 64 x 36 pixels scaled to fill the screen; layer 0 stays put.
backdrop.sprite = backdrop
backdrop.layer = float(0)
backdrop.scale = float(30)

; A full-screen effect over the backdrop: no sprite, its own pixel shader,
; its light added to what is below. It pulses with "[UNIFORM] uPulse".
pulse.fullscreen = true
pulse.shader = pulse.glsl
pulse.blend = add
pulse.layer = float(0.5)

; A soft glow behind the star: the star sprite gives it its quad and size,
; its shader draws the light, and "add" lightens what is below.
glow.sprite = star
glow.shader = glow.glsl
glow.blend = add
glow.layer = float(1)
glow.animated = true

; The star, drawn by a sprite shader of its own that reads the beat.
; Moves on the tracks "[main] star.x", ".y", ".scale" and ".alpha".
star.sprite = star
star.shader = beat_star.glsl
star.layer = float(2)
star.animated = true
star.animatedalpha = true
)";

// What the effects show adds to the basic show's tracks.
const char kTracksMore[] = R"(
# The glow follows the star, larger.
track "[main] glow.x"
    b0      -600    smoothstep
    b16     600     smoothstep
    b32     -600    hold

track "[main] glow.y"
    b0      0       smoothstep
    b8      250     smoothstep
    b16     0       smoothstep
    b24     -250    smoothstep
    b32     0       hold

track "[main] glow.scale"
    b0      8       hold

# Sets the float uniform uPulse of every shader that reads it (pulse.glsl
# and glow.glsl): 1 on each beat, fading to 0 over half a beat.
track "[UNIFORM] uPulse"
)";

// Full-screen pixel shader: rings 2 pi / 40, about 0.16 frame heights, apart, moving outward at 6
// / 40 = 0.15 heights a second. Their brightness goes from 0.15 at uPulse 0 to 1 at uPulse 1 and
// fades as exp(-3r) from the centre. The colour is scaled by alpha only when uPremultiplied is 1.
const char kPulse[] = R"(#version 440 core
#pragma stage pixel

// A full-screen effect: rings spreading from the centre of the frame, bright
// on each beat. The entity "pulse" of kelvane.scenes draws it over the whole
// frame ("pulse.fullscreen = true") and adds its light to what is below
// ("pulse.blend = add").
//
// What it reads ("Effects" in docs/authoring.md has the full list):
//   uPulse        the track "[UNIFORM] uPulse" of kelvane.tracks: any float
//                 uniform that no other value sets is driven by the track
//                 "[UNIFORM] " and its name
//   uTime         the music's position in seconds
//   uResolution   the frame's size in pixels
//   uSpriteAlpha  the entity's opacity (its alpha track, if it has one)
//   uPremultiplied  1 when the entity blends by multiply or screen, which
//                 take the colour multiplied by its alpha; 0 otherwise

uniform float uPulse;
uniform float uTime;
uniform vec2 uResolution;
uniform float uSpriteAlpha;
uniform float uPremultiplied;

layout(location = 0) out vec4 fragColor;

void main()
{
    // From pixels to heights of the frame, (0, 0) at its centre.
    vec2 p = (gl_FragCoord.xy - 0.5 * uResolution) / uResolution.y;
    float r = length(p);
    float rings = 0.5 + 0.5 * sin(40.0 * r - 6.0 * uTime);
    vec3 light = vec3(0.35, 0.2, 0.6) * rings * exp(-3.0 * r) * (0.15 + 0.85 * uPulse);
    float alpha = clamp(uSpriteAlpha, 0.0, 1.0);
    fragColor = vec4(light * mix(1.0, alpha, uPremultiplied), alpha);
}
)";

// Glow pixel shader: r is 0 at the quad's centre and 1 at its edge midpoints, so the light falls
// as (1 - r)^2 to nothing there, and uPulse raises it from 0.35 to full strength. The star image
// is not sampled.
const char kGlow[] = R"(#version 440 core
#pragma stage pixel

// A soft round glow on a sprite's quad, added to what is below
// ("glow.blend = add"). The sprite gives the quad its place and size; its
// image is not read. It swells with the beat through "[UNIFORM] uPulse",
// the same value that pulse.glsl reads.
//
//   vUv           where in the quad, (0, 0) at its top left to (1, 1)
//   uPulse        the track "[UNIFORM] uPulse"
//   uSpriteAlpha  the entity's opacity
//   uPremultiplied  1 for the blend modes multiply and screen (see beat_star.glsl)

uniform float uPulse;
uniform float uSpriteAlpha;
uniform float uPremultiplied;

in vec2 vUv;
layout(location = 0) out vec4 fragColor;

void main()
{
    float r = length(vUv - 0.5) * 2.0;
    float glow = pow(max(0.0, 1.0 - r), 2.0) * (0.35 + 0.65 * uPulse);
    float alpha = clamp(uSpriteAlpha, 0.0, 1.0);
    fragColor = vec4(vec3(1.0, 0.85, 0.5) * glow * mix(1.0, alpha, uPremultiplied), alpha);
}
)";

// Star pixel shader: the hue offset turns once every 4 beats, and flash is 1.6 on each beat,
// falling to just above 1.0 before the next. The hue is mixed in at 60% over the texel colour, and
// alpha is the texel's alpha times the entity's opacity.
const char kBeatStar[] = R"(#version 440 core
#pragma stage pixel

// A sprite shader of its own: the star's image, its colour turning through
// the hues once a bar (4 beats) and flashing on each beat. The sprite vertex
// shader still places it, so its tracks move and scale it as any sprite.
//
//   uTexInput     the sprite's image; vUv the place in its current frame
//   uSpriteAlpha  the entity's opacity (its track "[main] star.alpha")
//   uBeat         the music's position in beats at the show's tempo
//   uPremultiplied  1 when the entity blends by multiply or screen, which
//                 take the colour multiplied by its alpha; 0 otherwise

uniform sampler2D uTexInput;
uniform float uSpriteAlpha;
uniform float uBeat;
uniform float uPremultiplied;

in vec2 vUv;
layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 texel = texture(uTexInput, vUv);
    vec3 hue = 0.5 + 0.5 * cos(6.28318 * (uBeat / 4.0 + vec3(0.0, 0.33, 0.67)));
    float flash = 1.0 + 0.6 * (1.0 - fract(uBeat));
    vec3 colour = texel.rgb * mix(vec3(1.0), hue, 0.6) * flash;
    float alpha = texel.a * clamp(uSpriteAlpha, 0.0, 1.0);
    fragColor = vec4(colour * mix(1.0, alpha, uPremultiplied), alpha);
}
)";

// The tracks: the basic show's, the glow's and a pulse on each beat.
std::string Tracks(const std::string &basicTracks, int beats)
{
    // kTracksMore ends with the bare header of the [UNIFORM] uPulse track, so the keys appended
    // below belong to it; that header must stay last in kTracksMore.
    std::string text = basicTracks + kTracksMore;
    for (int beat = 0; beat < beats; ++beat)
    {
        // Each beat gets two keys: 1 at bN, fading linearly to 0 at bN.5, then held at 0 until the
        // next beat's key. 32 beats make 64 keys.
        const std::string at = "b" + std::to_string(beat);
        // Pads the time to a column of 8 characters so the values line up with the basic tracks:
        // b5 takes 6 spaces, b5.5 four and b31.5 three.
        text += "    " + at + std::string(8 - at.size(), ' ') + "1       linear\n";
        const std::string half = at + ".5";
        text += "    " + half + std::string(8 - half.size(), ' ') + "0       hold\n";
    }
    return text;
}

} // namespace

const std::vector<std::pair<std::string, std::string>> &EffectsShowFiles(const std::string &basicTracks, int beats)
{
    // Built on the first call and kept in a static; later calls return that same vector whatever
    // arguments they pass.
    static const std::vector<std::pair<std::string, std::string>> files = {
        {"kelvane.scenes", kScenes},  {"kelvane.tracks", Tracks(basicTracks, beats)}, {"shaders/pulse.glsl", kPulse},
        {"shaders/glow.glsl", kGlow}, {"shaders/beat_star.glsl", kBeatStar},
    };
    return files;
}

} // namespace kelvane
