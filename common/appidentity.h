#pragma once

// The maker's domain-style name: it decides where the settings store lives.
constexpr const char kOrganisationName[] = "tesselworks.com";
constexpr const char kApplicationName[] = "Vorlan2";
constexpr const char kApplicationVersion[] = "2.2.0";

class QCoreApplication;

// Organisation, name and version on the application object: every front end
// (the windows, the command-line tool) must agree on them, or each would read
// a different settings store.
void setCoreApplicationIdentity();
