#!/usr/bin/python3
"""Makes the launcher's country data from Debian's packages, at build time.

From libloc-database's location.db (read with python3-location): the table of IPv4 ranges and
their countries, as the launcher reads it (see src/discovery/CountryTable.h). From iso-codes:
each country's name in English and, through its Russian translation, in Russian. From
famfamfam-flag-png: the flags. A Qt resource file lists the three for the window.

    make-country-data.py LOCATION_DB ISO_CODES_JSON ISO_CODES_RU_MO FLAGS_DIR OUT_DIR
"""

import gettext
import ipaddress
import json
import os
import socket
import struct
import sys

import location

MAGIC = b"VCOUNTRY"
VERSION = 1
NO_COUNTRY = b"--"


def ranges_of(database):
    """Each IPv4 range's first address and country, in order, from 0.0.0.0 on: addresses no
    network of the database holds are in ranges of no country, and neighbours of one country
    are one range."""
    starts, codes = [], []
    following = 0  # the first address not yet in a range

    def add(first, code):
        if codes and codes[-1] == code:
            return
        starts.append(first)
        codes.append(code)

    for network in database.search_networks(family=socket.AF_INET, flatten=True):
        first = int(ipaddress.IPv4Address(network.first_address))
        last = int(ipaddress.IPv4Address(network.last_address))
        if first < following:
            raise SystemExit(f"networks out of order at {network}")
        if first > following:
            add(following, NO_COUNTRY)
        code = (network.country_code or "").encode("ascii")
        add(first, code if len(code) == 2 and code.isalpha() else NO_COUNTRY)
        following = last + 1
    if following <= 0xFFFFFFFF:
        add(following, NO_COUNTRY)
    return starts, codes


def write_table(database, path):
    starts, codes = ranges_of(database)
    with open(path, "wb") as out:
        out.write(MAGIC)
        out.write(struct.pack(">IQI", VERSION, database.created_at, len(starts)))
        out.write(struct.pack(f">{len(starts)}I", *starts))
        out.write(b"".join(codes))
    return {code.decode() for code in codes if code != NO_COUNTRY}


# Codes of the database that are no country of ISO 3166, with their Russian names.
RUSSIAN_OF_OWN_CODES = {
    "A1": "Анонимный прокси",
    "A2": "Спутниковый провайдер",
    "A3": "Anycast",
    "AP": "Азиатско-Тихоокеанский регион",
    "EU": "Европейский союз",
}


def write_names(codes, database, iso_json, russian_mo, path):
    with open(iso_json, encoding="utf-8") as file:
        iso = {entry["alpha_2"]: entry for entry in json.load(file)["3166-1"]}
    with open(russian_mo, "rb") as file:
        russian = gettext.GNUTranslations(file)
    own = {country.code: country.name for country in database.countries}
    lines = []
    for code in sorted(codes | set(iso)):
        entry = iso.get(code)
        if entry:
            english = entry.get("common_name", entry["name"])
            # The translators translate the official name where there is no common one.
            translated = russian.gettext(english)
            if translated == english and "common_name" in entry:
                translated = russian.gettext(entry["name"])
        else:
            english = own.get(code, code)
            translated = RUSSIAN_OF_OWN_CODES.get(code, english)
        lines.append(f"{code}\t{english}\t{translated}\n")
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.writelines(lines)


def write_resources(flags_dir, out_dir, path):
    files = [("countries.bin", os.path.join(out_dir, "countries.bin")),
             ("country-names.txt", os.path.join(out_dir, "country-names.txt"))]
    for name in sorted(os.listdir(flags_dir)):
        stem, extension = os.path.splitext(name)
        if extension == ".png" and len(stem) == 2:
            files.append((f"flags/{stem}.png", os.path.join(flags_dir, name)))
        elif name == "europeanunion.png":
            files.append(("flags/eu.png", os.path.join(flags_dir, name)))
    # The flags there are, a line each, so that the program need not look for each file.
    flags_list = os.path.join(out_dir, "flags.txt")
    with open(flags_list, "w", encoding="utf-8") as out:
        out.writelines(alias[len("flags/"):-len(".png")] + "\n"
                       for alias, _ in files if alias.startswith("flags/"))
    files.append(("flags.txt", flags_list))
    with open(path, "w", encoding="utf-8") as out:
        out.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n    <qresource prefix="/countries">\n')
        for alias, file in files:
            out.write(f'        <file alias="{alias}">{os.path.abspath(file)}</file>\n')
        out.write("    </qresource>\n</RCC>\n")


def main():
    if len(sys.argv) != 6:
        raise SystemExit(__doc__)
    db_path, iso_json, russian_mo, flags_dir, out_dir = sys.argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    database = location.Database(db_path)
    codes = write_table(database, os.path.join(out_dir, "countries.bin"))
    write_names(codes, database, iso_json, russian_mo, os.path.join(out_dir, "country-names.txt"))
    write_resources(flags_dir, out_dir, os.path.join(out_dir, "countries.qrc"))


if __name__ == "__main__":
    main()
