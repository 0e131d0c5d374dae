#pragma once

#include <string>

#include <morv/Configuration.h>
#include <morv/TypedValue.h>

// Whether key is in config with a value of the type (int and unsigned int
// stand for each other). A value of another type, most often a number written
// without its type ("scale = 2" for "scale = float(2)"), would read as 0 or
// as another type's bits: it is named in the log with where it comes
// from ("the scenes file", "\"kelvane.triggers\""), and the caller keeps its
// default.
bool HasTypedKey(const morv::Configuration &config, const std::string &key, morv::TypedValue::Type type,
                 const std::string &where);

// How a value of the type is written: "float(...)", "true or false", ...
std::string TypedKeyForm(morv::TypedValue::Type type);

// Says that values found "in where" come from the data file fileName with
// this text, so that a value of the wrong type is named by file and line
// ("kelvane.scenes:41: ..."). Holds until named again.
void NameTypedKeySource(const std::string &where, const std::string &fileName, const std::string &text);

// Names, by file and line, each typed literal of a data file's text whose
// number its type cannot hold as written (int(99999999999999999999),
// uint(-1), float(1e999), vec4(nan, ...)): the value stays as stored, which
// shows may rely on, but the author is told what it reads as.
void WarnChangedLiterals(const std::string &fileName, const std::string &text);
