#pragma once

#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <morv/Log.h>

// A GL error as the platform logs it (test builds turn the GL debug output on).
inline bool IsGlError(morv::Severity severity, const char *component)
{
    return severity == morv::Severity::Error && std::string(component) == "gl";
}

// Fails the test it lives in on every GL error the platform logged (severity
// Error, component "gl"; test builds turn the GL debug output on). Hold one as
// a fixture member: it listens from construction and reports when destroyed.
// Every other line reaches the sink that was in use before; a GL error is
// reported once, by the innermost check.
class GlErrorCheck : public morv::ILogSink
{
public:
    GlErrorCheck() : previous_(morv::log::SetSink(this)) {}
    GlErrorCheck(const GlErrorCheck &) = delete;
    GlErrorCheck &operator=(const GlErrorCheck &) = delete;

    ~GlErrorCheck() override
    {
        morv::log::SetSink(previous_);
        for (const std::string &error : errors_)
            ADD_FAILURE() << "GL error: " << error;
    }

    void Write(morv::Severity severity, const char *component, const std::string &text) override
    {
        if (IsGlError(severity, component))
        {
            errors_.push_back(text);
            return;
        }
        if (previous_)
        {
            previous_->Write(severity, component, text);
            return;
        }
        // The log holds its lock while a sink writes: the standard-error line is written here, as its own sink does.
        std::cerr << morv::log::Format(component, text) << '\n';
        std::cerr.flush();
    }

private:
    morv::ILogSink *previous_;
    std::vector<std::string> errors_;
};
