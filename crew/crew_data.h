// The crew system's module-wide data, one copy for all vessels of the module, and the names and
// layouts it shares with the crew add-on: files, the crew vessel class, the record a crew vessel
// is given.
#pragma once

namespace crew {

// --- What the crew add-on and this system agree on -------------------------------------------

constexpr const char* ADDON_MODULE_FILE = "modules\\UMmu.dll";       ///< present: the add-on is
constexpr const char* ADDON_VERSION_FILE = "meshes\\UMmu\\ver.dtf";  ///< first line: its version
constexpr const char* ID_CONFIG_PATTERN = "config\\UMMUIdConfig\\*.cfg";  ///< function codes
constexpr const char* CREW_RECORD_FILE = "config\\UMmutmp.cfg";  ///< record of a new crew vessel
constexpr const char* CREW_VESSEL_CLASS = "UMmu";                ///< the walking astronaut
constexpr const char* CREW_VESSEL_PREFIX = "UMmu_";              ///< crew vessel names start so
constexpr const char* AIRLOCK_ATTACHMENT_ID = "UMmu";            ///< the advertised airlock
constexpr const char* MEMBER_ATTACHMENT_ID = "U-Mm";  ///< a crew vessel's (age, pulse, weight)
constexpr const char* TRANSFER_FILE = "config\\UMmutmpT.cfg";  ///< record of a pending transfer
constexpr const char* TRANSFER_VESSEL_PREFIX = "UMmuT";        ///< and then the partner's name
/// A vessel is a crew vessel when its class name starts with these 4 characters.
constexpr const char* CREW_CLASS_PREFIX = "UMmu";

/// The add-on version that the crew system needs.
constexpr float REQUIRED_ADDON_VERSION = 2.0f;

/// Where the crew add-on can be downloaded; shown in the install warning.
constexpr const char* ADDON_DOWNLOAD_ADDRESS = "www.orbithangar.com";

/// The crew vessel record, 104 bytes, little-endian: byte offsets of its fields.
constexpr int RECORD_SIZE = 104;
constexpr int RECORD_NAME = 0;   ///< 40 bytes: "UMmu_" and the label, blanks kept
constexpr int RECORD_MESH = 40;  ///< 40 bytes: the mesh name
/// In a transfer record the mesh field, which the receiver does not read, names the sender.
constexpr int RECORD_SENDER = RECORD_MESH;
constexpr int RECORD_AGE = 80;         ///< int32
constexpr int RECORD_PULSE = 84;       ///< int32
constexpr int RECORD_VALUE = 88;       ///< int32: the manager's crew_vessel_value
constexpr int RECORD_WEIGHT = 92;      ///< int32, kg
constexpr int RECORD_UNUSED = 96;      ///< int32, 0
constexpr int RECORD_EJECT = 100;      ///< int32: 1 for an ejection, 0 for an EVA
constexpr int RECORD_TEXT_SIZE = 40;   ///< each text field
constexpr int RECORD_TEXT_CHARS = 38;  ///< characters of a text field that are written

// --- The function-code table -----------------------------------------------------------------

constexpr int CREW_ID_TABLE_SIZE = 256;  ///< entries the table has room for
constexpr int CREW_ID_LOAD_LIMIT = 253;  ///< files are read while fewer entries are in use
constexpr int CREW_ID_SCAN_LIMIT = 255;  ///< entries a mesh lookup looks at
constexpr int CREW_ID_CODE_SIZE = 8;     ///< up to 4 characters
constexpr int CREW_ID_TEXT_SIZE = 25;    ///< description and mesh, up to 24 characters

/// A function code with its description and the mesh of the crew vessel.
struct CrewIdEntry {
    char code[CREW_ID_CODE_SIZE];
    char description[CREW_ID_TEXT_SIZE];
    char mesh[CREW_ID_TEXT_SIZE];
};

constexpr int EVA_MESH_SELECTED_SIZE = 200;

/// Everything the vessels of the module share. All zero when the module is loaded.
struct CrewModuleData {
    CrewIdEntry crew_id_table[CREW_ID_TABLE_SIZE];    ///< entry 0: empty code, the passenger
    int crew_id_count;                                ///< entries in use
    float addon_version_cache;                        ///< 0 until the version file was read
    char eva_mesh_selected[EVA_MESH_SELECTED_SIZE];   ///< mesh of the crew vessel being made
    unsigned char crew_transfer_record[RECORD_SIZE];  ///< the record last written or read
    int crew_manager_count;                           ///< successful inits so far
};

/// The module's one copy.
CrewModuleData& module_data();

namespace detail {
/// Zeroes the module-wide data, as when the module is loaded afresh. For tests.
void reset();
}  // namespace detail

}  // namespace crew
