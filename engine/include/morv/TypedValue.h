#pragma once

#include <morv/Export.h>
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace morv
{

// Handle to one value of one of eight types. Copies of a handle refer to the
// same storage: a write through one is seen through all of them.
//
// Storage is either owned (allocated by a TypedValue operation and shared by
// every handle to it, freed with the last one) or a caller's variable reached
// by pointer, which the caller keeps alive.
class MORV_API TypedValue
{
public:
    enum Type : int32_t
    {
        Undefined = 0,
        Bool = 1,
        Int = 2,
        UInt = 3,
        Float = 4,
        Vec2 = 5,
        Vec3 = 6,
        Vec4 = 7,
        String = 8,
    };

    // Undefined, owned, no storage yet.
    TypedValue();
    // Fresh storage holding the type's zero; none for Undefined or an unknown type.
    explicit TypedValue(Type type);
    // Refers to the caller's storage, which must hold a value of the given type.
    TypedValue(Type type, void *data);
    // Shares storage that holds a value of the given type and lives as long
    // as any handle refers to it, as the handles of one made here do.
    TypedValue(Type type, std::shared_ptr<void> storage);

    TypedValue(bool value);
    TypedValue(int value);
    TypedValue(unsigned int value);
    TypedValue(float value);
    TypedValue(const glm::vec2 &value);
    TypedValue(const glm::vec3 &value);
    TypedValue(const glm::vec4 &value);
    TypedValue(const std::string &value);

    TypedValue(bool *data);
    TypedValue(int *data);
    TypedValue(unsigned int *data);
    TypedValue(float *data);
    TypedValue(glm::vec2 *data);
    TypedValue(glm::vec3 *data);
    TypedValue(glm::vec4 *data);
    TypedValue(std::string *data);

    // Copies and moves alike make another handle to the same storage; a moved
    // from handle still refers to it.
    TypedValue(const TypedValue &other) = default;
    TypedValue(TypedValue &&other) noexcept;
    TypedValue &operator=(const TypedValue &other) = default;
    TypedValue &operator=(TypedValue &&other) noexcept;
    ~TypedValue() = default;

    // Exchanges the two handles (what each refers to, its type and owner).
    void Swap(TypedValue &other) noexcept;

    // Each accessor returns the storage viewed as its type. Without storage it
    // first allocates the type's zero and takes that type. Int, UInt and Float
    // share their bits; storage of any other size or kind is not reinterpreted:
    // the handle is detached onto fresh zero storage of the accessor's type.
    bool &AsBool();
    int &AsInt();
    unsigned int &AsUInt();
    float &AsFloat();
    glm::vec2 &AsVec2();
    glm::vec3 &AsVec3();
    glm::vec4 &AsVec4();
    std::string &AsString();

    Type GetType() const { return type_; }
    void *GetDatastore() const { return data_; }

    // The value as configuration text: "true", "int(-5)", "float(2.000000)",
    // "vec2(1.000000, 2.000000)", a string as it is, or "(undefined)".
    std::string ToString();

private:
    template <typename T>
    T &Access(Type type);

    Type type_;
    void *data_;
    bool owned_;
    // Keeps owned storage alive while any handle refers to it.
    std::shared_ptr<void> storage_;
};

} // namespace morv
