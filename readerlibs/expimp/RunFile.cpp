#include "readerlibs/expimp/RunFile.h"

#include "readerlibs/common/Digest.h"
#include "readerlibs/common/Ini.h"
#include "readerlibs/common/StoredZip.h"
#include "readerlibs/dbfio/Dbfio.h"

#include <pugixml.hpp>

#include <charconv>
#include <set>

namespace kivo::krl {

namespace {

constexpr std::string_view kFormat = "KIVO-RUN/1";
constexpr std::string_view kManifest = "MANIFEST.INI";

struct TypeName {
    char type;
    const char* name;
};
constexpr TypeName kTypeNames[]
    = {{'C', "string"}, {'N', "fixed"}, {'F', "float"}, {'L', "boolean"}, {'D', "date"}, {'M', "bin.hex"}};

const char* typeName(char type)
{
    for (const TypeName& t : kTypeNames)
        if (t.type == type)
            return t.name;
    return nullptr;
}

bool isFieldName(std::string_view s)
{
    return !s.empty() && s.size() <= 31 && !(s[0] >= '0' && s[0] <= '9')
        && s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string_view::npos;
}

// Attribute text: markup characters and the white space that attribute normalisation would fold are escaped.
bool appendEscaped(std::string& out, std::string_view utf8)
{
    for (char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                return false; // XML cannot carry it
            out += c;
        }
    }
    return true;
}

// The writer escapes with "&#9;", "&#10;" and "&#13;" only. Any other character reference is refused: pugixml would
// end a value at one to U+0000 (also at one that wraps around beyond 32 bits to it) and keep a surrogate as bytes
// that are no UTF-8.
bool onlyWrittenReferences(std::string_view xml)
{
    for (size_t at = xml.find("&#"); at != std::string_view::npos; at = xml.find("&#", at + 2)) {
        const std::string_view reference = xml.substr(at);
        if (!reference.starts_with("&#9;") && !reference.starts_with("&#10;") && !reference.starts_with("&#13;"))
            return false;
    }
    return true;
}

bool parseInt(std::string_view text, int64_t* value)
{
    auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::string runSection(size_t k)
{
    return "Run" + std::to_string(k);
}

} // namespace

bool writeRecordPacket(const RecordPacket& packet, std::string* xml, std::string* error)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
                      "<METADATA><FIELDS>";
    for (const PacketField& f : packet.fields) {
        const char* type = typeName(f.type);
        if (!isFieldName(f.name) || !type) {
            *error = "field " + f.name + " cannot be written to an exchange file";
            return false;
        }
        out += "<FIELD attrname=\"" + f.name + "\" fieldtype=\"" + type + "\"";
        if (f.type == 'M')
            out += " SUBTYPE=\"Text\"";
        out += " WIDTH=\"" + std::to_string(f.length) + "\" DECIMALS=\"" + std::to_string(f.decimals) + "\"/>";
    }
    out += "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW";
    for (size_t i = 0; i < packet.fields.size() && i < packet.values.size(); ++i) {
        if (!packet.values[i])
            continue;
        out += " " + packet.fields[i].name + "=\"";
        if (!appendEscaped(out, dbfio::cp1252ToUtf8(*packet.values[i]))) {
            *error = "field " + packet.fields[i].name + " holds a control character that an exchange file cannot carry";
            return false;
        }
        out += "\"";
    }
    out += "/></ROWDATA></DATAPACKET>";
    *xml = std::move(out);
    return true;
}

bool parseRecordPacket(std::string_view xml, RecordPacket* packet, std::string* error)
{
    *packet = RecordPacket();
    auto refuse = [&](const std::string& why) {
        *error = "record: " + why;
        *packet = RecordPacket();
        return false;
    };
    if (!onlyWrittenReferences(xml))
        return refuse("a character reference the format does not write");
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed
        = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return refuse(std::string("not well-formed XML: ") + parsed.description());
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "DATAPACKET")
        return refuse("no data packet");
    const pugi::xml_node fields = root.child("METADATA").child("FIELDS");
    if (!fields)
        return refuse("no field list");
    for (pugi::xml_node f = fields.first_child(); f; f = f.next_sibling()) {
        if (f.type() != pugi::node_element)
            continue;
        if (std::string_view(f.name()) != "FIELD")
            return refuse(std::string("unexpected element ") + f.name());
        PacketField pf;
        pf.name = f.attribute("attrname").value();
        const std::string_view type = f.attribute("fieldtype").value();
        int64_t width = 0, decimals = 0;
        const TypeName* known = nullptr;
        for (const TypeName& t : kTypeNames)
            if (type == t.name)
                known = &t;
        if (!isFieldName(pf.name) || !known || !parseInt(f.attribute("WIDTH").value(), &width)
            || !parseInt(f.attribute("DECIMALS").value(), &decimals) || width < 1 || width > 254 || decimals < 0
            || decimals > width)
            return refuse("malformed field \"" + pf.name + "\"");
        for (const PacketField& other : packet->fields)
            if (other.name == pf.name)
                return refuse("field " + pf.name + " twice");
        pf.type = known->type;
        pf.length = static_cast<int>(width);
        pf.decimals = static_cast<int>(decimals);
        packet->fields.push_back(std::move(pf));
    }
    packet->values.assign(packet->fields.size(), std::nullopt);
    const pugi::xml_node rows = root.child("ROWDATA");
    const pugi::xml_node row = rows.child("ROW");
    if (!row || row.next_sibling("ROW"))
        return refuse("not exactly one row");
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
        size_t i = 0;
        while (i < packet->fields.size() && packet->fields[i].name != a.name())
            ++i;
        if (i == packet->fields.size())
            return refuse(std::string("value of an undeclared field ") + a.name());
        if (packet->values[i])
            return refuse(std::string("field ") + a.name() + " twice in the row");
        bool ok = false;
        std::string bytes = dbfio::utf8ToCp1252(a.value(), &ok);
        if (!ok)
            return refuse(std::string("field ") + a.name() + " holds a character outside CP-1252");
        packet->values[i] = std::move(bytes);
    }
    return true;
}

bool writeRunFile(const std::vector<RunFileEntry>& runs, int64_t unixTime, std::string* bytes, std::string* error)
{
    std::vector<ZipEntry> entries(1);
    std::string manifest
        = "[Export]\r\nFormat=" + std::string(kFormat) + "\r\nCount=" + std::to_string(runs.size()) + "\r\n";
    for (size_t k = 1; k <= runs.size(); ++k) {
        const RunFileEntry& run = runs[k - 1];
        ZipEntry record {"RUN" + std::to_string(k) + ".XML", {}};
        std::string why;
        if (!writeRecordPacket(run.record, &record.data, &why)) {
            *error = "test run " + std::to_string(run.source) + ": " + why;
            return false;
        }
        ZipEntry table {"RUN" + std::to_string(k) + ".DBF", run.table};
        manifest += "[" + runSection(k) + "]\r\nSource=" + std::to_string(run.source) + "\r\nRecord=" + record.name
            + "\r\nRecordSHA256=" + sha256Hex(record.data) + "\r\nTable=" + table.name
            + "\r\nTableSHA256=" + sha256Hex(table.data) + "\r\n";
        entries.push_back(std::move(record));
        entries.push_back(std::move(table));
    }
    entries[0] = {std::string(kManifest), std::move(manifest)};
    return writeStoredZip(entries, unixTime, bytes, error);
}

bool readRunFile(std::string_view bytes, std::vector<RunFileEntry>* runs, std::string* error)
{
    runs->clear();
    auto refuse = [&](const std::string& why) {
        *error = why;
        runs->clear();
        return false;
    };
    if (bytes.size() > kMaxRunFileSize)
        return refuse("the file is too large");
    std::vector<ZipEntry> entries;
    std::string why;
    const ZipLimits limits {2 * kMaxRunsPerFile + 1, kMaxRunMemberSize, kMaxRunFileSize};
    if (!readStoredZip(bytes, limits, &entries, &why))
        return refuse(why);
    std::vector<bool> used(entries.size(), false);
    auto entry = [&](std::string_view name) -> ZipEntry* {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name) {
                if (used[i])
                    return nullptr;
                used[i] = true;
                return &entries[i];
            }
        return nullptr;
    };

    const ZipEntry* manifestEntry = entry(kManifest);
    if (!manifestEntry)
        return refuse("no MANIFEST.INI");
    IniText manifest;
    if (!manifest.parse(manifestEntry->data, &why))
        return refuse("MANIFEST.INI: " + why);
    int64_t count = 0;
    if (manifest.value("Export", "Format") != kFormat)
        return refuse("not an exchange file of the format KIVO-RUN/1");
    if (!parseInt(manifest.value("Export", "Count"), &count) || count < 1
        || count > static_cast<int64_t>(kMaxRunsPerFile))
        return refuse("MANIFEST.INI: bad Count");
    const std::vector<std::string> sections = manifest.sections();
    if (sections.size() != static_cast<size_t>(count) + 1 || manifest.keys("Export").size() != 2)
        return refuse("MANIFEST.INI: sections or keys that the format does not have");

    std::set<int64_t> sources;
    for (size_t k = 1; k <= static_cast<size_t>(count); ++k) {
        const std::string section = runSection(k);
        const std::string where = "MANIFEST.INI [" + section + "]: ";
        if (!manifest.hasSection(section) || manifest.keys(section).size() != 5)
            return refuse(where + "missing or with other keys");
        RunFileEntry run;
        if (!parseInt(manifest.value(section, "Source"), &run.source) || run.source < 1)
            return refuse(where + "bad Source");
        if (!sources.insert(run.source).second)
            return refuse(where + "Source " + std::to_string(run.source) + " twice");
        struct Member {
            const char* key;
            const char* hashKey;
            ZipEntry* entry;
        } members[] = {{"Record", "RecordSHA256", nullptr}, {"Table", "TableSHA256", nullptr}};
        for (Member& m : members) {
            const std::string name = manifest.value(section, m.key);
            if (!isBareEntryName(name))
                return refuse(where + m.key + " is not a bare file name");
            m.entry = entry(name);
            if (!m.entry)
                return refuse(where + "member " + name + " is missing or named twice");
            const std::string expected = manifest.value(section, m.hashKey);
            if (!isDigestHex(expected) || sha256Hex(m.entry->data) != expected)
                return refuse(where + "member " + name + " does not match its SHA-256");
        }
        if (!parseRecordPacket(members[0].entry->data, &run.record, &why))
            return refuse(where + why);
        run.table = std::move(members[1].entry->data);
        runs->push_back(std::move(run));
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (!used[i])
            return refuse("member " + entries[i].name + " is not in the manifest");
    return true;
}

} // namespace kivo::krl
