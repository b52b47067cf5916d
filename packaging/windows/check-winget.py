#!/usr/bin/env python3
"""Checks the winget manifest that installer.cmake wrote, without a network:
   check-winget.py MANIFEST_DIR INSTALLER
the fields winget's schema 1.4.0 requires, that the three files describe the
same package and version, a per-user nullsoft installer first, and that the
checksum and the file name are those of INSTALLER."""
import hashlib
import os
import re
import sys

import yaml

PACKAGE = "Traduttore.Traduttore"
REQUIRED = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PackageName", "License", "ShortDescription"],
}
FILES = {
    "version": PACKAGE + ".yaml",
    "installer": PACKAGE + ".installer.yaml",
    "defaultLocale": PACKAGE + ".locale.it-IT.yaml",
}
URL_FIELDS = ["PublisherUrl", "PublisherSupportUrl", "PackageUrl", "LicenseUrl"]


def main(folder, installer):
    problems = []
    manifests = {}
    for kind, name in FILES.items():
        path = os.path.join(folder, name)
        try:
            with open(path, encoding="utf-8") as f:
                manifests[kind] = yaml.safe_load(f)
        except (OSError, yaml.YAMLError) as e:
            problems.append(f"{name}: {e}")
            continue
        m = manifests[kind]
        for field in REQUIRED[kind]:
            if not m.get(field):
                problems.append(f"{name}: no {field}")
        if m.get("ManifestType") != kind:
            problems.append(f"{name}: ManifestType is {m.get('ManifestType')!r}, not {kind!r}")
        if m.get("ManifestVersion") != "1.4.0":
            problems.append(f"{name}: ManifestVersion is not 1.4.0")
        if m.get("PackageIdentifier") != PACKAGE:
            problems.append(f"{name}: PackageIdentifier is not {PACKAGE}")
    if problems:
        return problems

    versions = {str(m["PackageVersion"]) for m in manifests.values()}
    if len(versions) != 1:
        problems.append(f"the files give different versions: {sorted(versions)}")
    version = versions.pop()
    if os.path.basename(folder.rstrip("/")) != version:
        problems.append(f"the folder is not named after the version {version}")
    if manifests["version"]["DefaultLocale"] != manifests["defaultLocale"]["PackageLocale"]:
        problems.append("DefaultLocale is not the locale file's PackageLocale")

    with open(installer, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest().upper()
    top = manifests["installer"]
    installers = top["Installers"]
    if top.get("InstallerType") != "nullsoft":
        problems.append("InstallerType is not nullsoft")
    if installers[0].get("Scope") != "user":
        problems.append("the first installer is not the per-user one (Scope: user)")
    scopes = [i.get("Scope") for i in installers]
    if len(set(scopes)) != len(scopes) or not set(scopes) <= {"user", "machine"}:
        problems.append(f"installer scopes {scopes}: each of user and machine at most once")
    for i, entry in enumerate(installers):
        at = f"installer {i + 1} ({entry.get('Scope')})"
        if entry.get("Architecture") != "x64":
            problems.append(f"{at}: Architecture is not x64")
        url = str(entry.get("InstallerUrl", ""))
        if not url.startswith("https://") or not url.endswith("/" + os.path.basename(installer)):
            problems.append(f"{at}: InstallerUrl {url!r} is not an https address of "
                            f"{os.path.basename(installer)}")
        if f"/v{version}/" not in url:
            problems.append(f"{at}: InstallerUrl does not name the release v{version}")
        if not re.fullmatch(r"[0-9A-F]{64}", str(entry.get("InstallerSha256", ""))):
            problems.append(f"{at}: InstallerSha256 is not 64 hexadecimal capitals")
        elif entry["InstallerSha256"] != digest:
            problems.append(f"{at}: InstallerSha256 is not the installer's checksum")
        custom = (entry.get("InstallerSwitches") or {}).get("Custom", "")
        if entry.get("Scope") == "machine" and "/ALLUSERS" not in custom:
            problems.append(f"{at}: the machine-wide installer is not given /ALLUSERS")
        if entry.get("Scope") == "user" and custom:
            problems.append(f"{at}: the per-user installer is given switches")

    locale = manifests["defaultLocale"]
    if len(locale["ShortDescription"]) > 256:
        problems.append("ShortDescription is longer than 256 characters")
    for field in URL_FIELDS:
        if field in locale and not str(locale[field]).startswith("https://"):
            problems.append(f"{field} is not an https address")
    return problems


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    found = main(sys.argv[1], sys.argv[2])
    for problem in found:
        print(f"winget manifest: {problem}", file=sys.stderr)
    sys.exit(1 if found else 0)
