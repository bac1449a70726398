#pragma once
// Brings the application manifest in: the standard controls draw in the desktop's
// visual style.

#include "platform/vcl/Classes.h"

class TXPManifest final : public TComponent {
public:
    explicit TXPManifest(TComponent* AOwner);
    void ReadProperty(const FormProperty& property, FormReader& reader) override;
    // True when the manifest resource is linked into the program.
    static bool manifestPresent();
};
