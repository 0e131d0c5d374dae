#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include <morv/Gpu.h>

// The values that every sprite, particle and effect shader of a show may
// read besides what the renderer sets for each sprite: the built-ins
// "uTime" (music position, seconds), "uBeat" (beats at the show's tempo),
// "uResolution" (the frame in pixels) and "uPremultiplied" (1 while drawing
// in a blend mode that takes premultiplied colour), and the float uniforms
// that the tracks "[UNIFORM] NAME" drive, one value per name for the show.
class ShowUniforms
{
public:
    // Set before each drawn frame.
    float time = 0.0f;
    float beat = 0.0f;
    glm::vec2 resolution{1920.0f, 1080.0f};

    // The float that the track "[UNIFORM] name" drives; made on the first
    // ask, at an address that stays for the object's life.
    float *TrackValue(const std::string &name);
    // Every name a shader reads that a track may drive, with its value.
    const std::map<std::string, std::unique_ptr<float>> &TrackValues() const { return trackValues_; }

    // A uniform that a shader reads and nothing sets (not a float, and not
    // the renderer's own): it keeps its initial value.
    struct Unset
    {
        std::string shader;
        std::string name;
        std::string type;
    };
    const std::vector<Unset> &UnsetUniforms() const { return unset_; }
    // The shader files that read each track-driven uniform, for messages.
    const std::map<std::string, std::set<std::string>> &Readers() const { return readers_; }

    // Whether every shader of the show could list what it reads: false
    // without a device, or when a shader is missing or does not compile.
    // Until then a track that no shader seems to read may be read by one.
    bool Complete() const { return complete_; }

    // Whether the name is one of the built-ins above.
    static bool IsBuiltIn(const std::string &name);
    // Whether the renderer sets the name for every sprite or particle
    // ("uSpritePosition", "uTexInput", ...).
    static bool IsRendererUniform(const std::string &name);

private:
    friend class UniformSlots;
    std::map<std::string, std::unique_ptr<float>> trackValues_;
    std::map<std::string, std::set<std::string>> readers_;
    std::vector<Unset> unset_;
    std::set<std::pair<std::string, std::string>> unsetSeen_;
    bool complete_ = true;
};

// The variables of one shader that a ShowUniforms sets: found once, set
// once a frame (for a pipeline, each of its shaders has its own).
class UniformSlots
{
public:
    // Takes from the uniforms the shader uses (it lists them once it has
    // compiled) the built-ins and the floats the renderer does not set;
    // those become track values of the show. file names the shader in
    // messages. A null or uncompiled shader has no slots, and leaves the
    // show's values incomplete.
    void Find(morv::gpu::IShader *shader, const std::string &file, ShowUniforms &values);

    // Sets the built-ins and track values, and "uPremultiplied" to 0.
    void Set(const ShowUniforms &values) const;
    // Sets "uPremultiplied" when the shader reads it. Slots of one shader
    // in two pipelines share its value: a draw that sets it sets it back.
    void SetPremultiplied(bool on) const;
    bool ReadsPremultiplied() const { return premultiplied_ != nullptr; }
    // Marks the show's values incomplete: a shader of it could not be read.
    static void MarkIncomplete(ShowUniforms &values) { values.complete_ = false; }
    // Variables set per frame, for measuring.
    size_t Count() const { return floats_.size() + (resolution_ ? 1 : 0) + (premultiplied_ ? 1 : 0); }

private:
    std::vector<std::pair<morv::gpu::IShaderVariable *, const float *>> floats_;
    morv::gpu::IShaderVariable *resolution_ = nullptr;
    morv::gpu::IShaderVariable *premultiplied_ = nullptr;
};
