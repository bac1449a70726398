/*
 * A component without behaviour of its own: it reads and drops its position and can look up the
 * manifest resource.
 */
#include "platform/vcl/XPManifest.h"

#include "platform/vcl/FormLoader.h"

#include <QFile>

TXPManifest::TXPManifest(TComponent* AOwner) : TComponent(AOwner) {}

bool TXPManifest::manifestPresent() { return QFile::exists(QStringLiteral(":/manifest/1")); }

void TXPManifest::ReadProperty(const FormProperty& p, FormReader& r)
{
    if (p.name == "Left" || p.name == "Top")
        r.integer(p);
    else
        TComponent::ReadProperty(p, r);
}
