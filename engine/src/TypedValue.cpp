/*
 * Holds one value of a fixed set of types, either in shared storage of its own or as a view of
 * memory the caller keeps. The typed accessors return references into that memory. When the
 * requested type cannot share the current storage, they replace it with a fresh zero value.
 * ToString reads through those accessors and formats each type as text.
 */
#include <morv/TypedValue.h>

#include <charconv>

#include "NumberText.h"

namespace morv
{

namespace
{

// The shared_ptr<void> keeps T's deleter, so the right destructor runs when the last owner lets
// go.
template <typename T>
std::shared_ptr<void> MakeStorage(const T &value)
{
    return std::make_shared<T>(value);
}

// Storage kinds that can be viewed as one another: int, unsigned int and
// float are all four bytes and share their bits.
int StorageKind(TypedValue::Type type)
{
    // Only the three four-byte scalars share a kind. Every other type matches only itself, and
    // Undefined (-1) matches nothing Access is asked for.
    switch (type)
    {
    case TypedValue::Int:
    case TypedValue::UInt:
    case TypedValue::Float:
        return TypedValue::Int;
    case TypedValue::Bool:
    case TypedValue::Vec2:
    case TypedValue::Vec3:
    case TypedValue::Vec4:
    case TypedValue::String:
        return type;
    default:
        return -1;
    }
}

void AppendInt(std::string &out, long long value)
{
    // The longest long long, "-9223372036854775808", is 20 characters, so 24 bytes always hold the
    // result.
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

} // namespace

// With no storage, the first As* call allocates a zero value of the requested type.
TypedValue::TypedValue() : type_(Undefined), data_(nullptr), owned_(true) {}

TypedValue::TypedValue(Type type) : type_(type), data_(nullptr), owned_(true)
{
    switch (type)
    {
    case Bool:
        storage_ = MakeStorage(false);
        break;
    case Int:
        storage_ = MakeStorage(0);
        break;
    case UInt:
        storage_ = MakeStorage(0u);
        break;
    case Float:
        storage_ = MakeStorage(0.0f);
        break;
    case Vec2:
        storage_ = MakeStorage(glm::vec2(0.0f));
        break;
    case Vec3:
        storage_ = MakeStorage(glm::vec3(0.0f));
        break;
    case Vec4:
        storage_ = MakeStorage(glm::vec4(0.0f));
        break;
    case String:
        storage_ = MakeStorage(std::string());
        break;
    default:
        break;
    }
    // For Undefined or an unknown type, storage_ stays empty and data_ stays null.
    data_ = storage_.get();
}

// A view: the caller's memory must outlive this value and is never freed here.
TypedValue::TypedValue(Type type, void *data) : type_(type), data_(data), owned_(false) {}

// Adopts storage that others may share; type must describe what the storage holds, since Access
// casts to it.
TypedValue::TypedValue(Type type, std::shared_ptr<void> storage)
    : type_(type), data_(storage.get()), owned_(true), storage_(std::move(storage))
{}

TypedValue::TypedValue(bool value) : type_(Bool), owned_(true), storage_(MakeStorage(value))
{
    data_ = storage_.get();
}
TypedValue::TypedValue(int value) : type_(Int), owned_(true), storage_(MakeStorage(value))
{
    data_ = storage_.get();
}
TypedValue::TypedValue(unsigned int value) : type_(UInt), owned_(true), storage_(MakeStorage(value))
{
    data_ = storage_.get();
}
TypedValue::TypedValue(float value) : type_(Float), owned_(true), storage_(MakeStorage(value))
{
    data_ = storage_.get();
}
TypedValue::TypedValue(const glm::vec2 &value) : type_(Vec2), owned_(true), storage_(MakeStorage(value))
{
    data_ = storage_.get();
}
TypedValue::TypedValue(const glm::vec3 &value) : type_(Vec3), owned_(true), storage_(MakeStorage(value))
{
    data_ = storage_.get();
}
TypedValue::TypedValue(const glm::vec4 &value) : type_(Vec4), owned_(true), storage_(MakeStorage(value))
{
    data_ = storage_.get();
}
TypedValue::TypedValue(const std::string &value) : type_(String), owned_(true), storage_(MakeStorage(value))
{
    data_ = storage_.get();
}

// Views of a caller's variable: writes through the As* references change that variable.
TypedValue::TypedValue(bool *data) : type_(Bool), data_(data), owned_(false) {}
TypedValue::TypedValue(int *data) : type_(Int), data_(data), owned_(false) {}
TypedValue::TypedValue(unsigned int *data) : type_(UInt), data_(data), owned_(false) {}
TypedValue::TypedValue(float *data) : type_(Float), data_(data), owned_(false) {}
TypedValue::TypedValue(glm::vec2 *data) : type_(Vec2), data_(data), owned_(false) {}
TypedValue::TypedValue(glm::vec3 *data) : type_(Vec3), data_(data), owned_(false) {}
TypedValue::TypedValue(glm::vec4 *data) : type_(Vec4), data_(data), owned_(false) {}
TypedValue::TypedValue(std::string *data) : type_(String), data_(data), owned_(false) {}

// Shares other's storage instead of taking it, so both values point to the same data afterwards.
TypedValue::TypedValue(TypedValue &&other) noexcept
    : type_(other.type_), data_(other.data_), owned_(other.owned_), storage_(other.storage_)
{}

TypedValue &TypedValue::operator=(TypedValue &&other) noexcept
{
    // Goes through copy assignment; other is not emptied.
    return *this = static_cast<const TypedValue &>(other);
}

void TypedValue::Swap(TypedValue &other) noexcept
{
    std::swap(type_, other.type_);
    std::swap(data_, other.data_);
    std::swap(owned_, other.owned_);
    storage_.swap(other.storage_);
}

template <typename T>
T &TypedValue::Access(Type type)
{
    // A matching kind reuses the bits. For example, a Float holding 1.0f read by AsUInt gives
    // 1065353216.
    if (data_ != nullptr && (type_ == type || StorageKind(type_) == StorageKind(type)))
        return *static_cast<T *>(data_);
    // No storage, or storage that cannot be viewed as T without reading past it.
    std::shared_ptr<void> storage = MakeStorage(T());
    storage_ = std::move(storage);
    data_ = storage_.get();
    type_ = type;
    return *static_cast<T *>(data_);
}

bool &TypedValue::AsBool()
{
    return Access<bool>(Bool);
}
int &TypedValue::AsInt()
{
    return Access<int>(Int);
}
unsigned int &TypedValue::AsUInt()
{
    return Access<unsigned int>(UInt);
}
float &TypedValue::AsFloat()
{
    return Access<float>(Float);
}
glm::vec2 &TypedValue::AsVec2()
{
    return Access<glm::vec2>(Vec2);
}
glm::vec3 &TypedValue::AsVec3()
{
    return Access<glm::vec3>(Vec3);
}
glm::vec4 &TypedValue::AsVec4()
{
    return Access<glm::vec4>(Vec4);
}
std::string &TypedValue::AsString()
{
    return Access<std::string>(String);
}

// Not const, because an As* call allocates when a typed view has a null pointer.
std::string TypedValue::ToString()
{
    std::string out;
    switch (type_)
    {
    case Bool:
        // Bool and String come out bare. Other types get a wrapper: int 5 gives "int(5)", and
        // float 1.5 gives "float(1.500000)".
        return AsBool() ? "true" : "false";
    case Int:
        out = "int(";
        AppendInt(out, AsInt());
        break;
    case UInt:
        out = "uint(";
        // Widening to long long keeps large values positive, so 4294967295 prints as such and not
        // as -1.
        AppendInt(out, AsUInt());
        break;
    case Float:
        out = "float(";
        AppendFixed(out, AsFloat());
        break;
    case Vec2:
    {
        const glm::vec2 v = AsVec2();
        out = "vec2(";
        // The float is widened to double without loss, then printed with six decimals.
        AppendFixed(out, v.x);
        out += ", ";
        AppendFixed(out, v.y);
        break;
    }
    case Vec3:
    {
        const glm::vec3 v = AsVec3();
        out = "vec3(";
        AppendFixed(out, v.x);
        out += ", ";
        AppendFixed(out, v.y);
        out += ", ";
        AppendFixed(out, v.z);
        break;
    }
    case Vec4:
    {
        const glm::vec4 v = AsVec4();
        out = "vec4(";
        AppendFixed(out, v.x);
        out += ", ";
        AppendFixed(out, v.y);
        out += ", ";
        AppendFixed(out, v.z);
        out += ", ";
        AppendFixed(out, v.w);
        break;
    }
    case String:
        return AsString();
    default:
        return "(undefined)";
    }
    out += ")";
    return out;
}

} // namespace morv
