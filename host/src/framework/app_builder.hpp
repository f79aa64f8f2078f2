#pragma once
// The part of every backend's AppBuilder that only records what the application asks for;
// a backend adds run(), which hands the recorded parts to its application.
#include <optional>
#include <span>

#include "framework/app.hpp"

namespace lumora::fw {

struct AppParts {
    bool shell = false;
    std::optional<SecondLaunchHandler> second_launch;
    SetupStep setup;
    CommandHandler commands;
    std::span<const EmbeddedAsset> files;
};

class RecordingAppBuilder : public AppBuilder {
public:
    AppBuilder& shell_facility() override {
        parts_.shell = true;
        return *this;
    }
    AppBuilder& deep_link_facility() override {
        // Nothing to record: the installed package registers the URL scheme (the desktop
        // entry on Linux, the installer's per-user keys on Windows), and links arrive as
        // process arguments, handed to the running instance.
        return *this;
    }
    AppBuilder& single_instance_facility(SecondLaunchHandler handler) override {
        parts_.second_launch = std::move(handler);
        return *this;
    }
    AppBuilder& setup(SetupStep step) override {
        parts_.setup = std::move(step);
        return *this;
    }
    AppBuilder& command_handler(CommandHandler handler) override {
        parts_.commands = std::move(handler);
        return *this;
    }
    AppBuilder& console_files(std::span<const EmbeddedAsset> files) override {
        parts_.files = files;
        return *this;
    }

protected:
    AppParts parts_;
};

}  // namespace lumora::fw
