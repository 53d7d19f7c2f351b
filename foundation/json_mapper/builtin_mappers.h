#pragma once
// The built-in entries of the JSON mapper, registered by its constructor in this order (ids 0 to 12):
//
//   id  registered by             priority  declared type                  writes                 reads from
//    0  RegisterBasicTypes        0         bool                           true / false           a boolean
//    1  RegisterBasicTypes        0         16-, 32-, 64-bit signed int    decimal integer        an integral number
//    2  RegisterBasicTypes        0         any enumeration                the value's name       a string naming one
//    3  RegisterBasicTypes        0         float, double                  floating text          any number
//    4  RegisterBasicTypes        0         std::string                    a string               a string; null
//    5  RegisterBasicTypes        0         Bytes                          "!"+UTF-8, or Base64   a string; null
//    6  RegisterJsonData          0         JsonData                       the value by its tag   any value
//    7  RegisterTuples            1         Tuple<...>                     array of its fields    an array; null
//    8  RegisterBasicCollections  0         map with string keys           an object              an object; null
//    9  RegisterBasicCollections  0         any collection                 an array               an array; null
//   10  RegisterBasicStructures   0         std::pair                      [key, value]           an array of two
//   11  RegisterAnonymousTypes    0         anonymous record               object of its members  skips it; null
//   12  RegisterGeneralObject     0         every type                     object of its members  an object; null
//
// Unsigned and 8-bit integers and characters reach entry 12 and are written as "{}". A map whose keys are not
// strings is a collection of pairs: [[key, value], ...]. A record member that the text names but the record lacks
// is logged as the warning `field "<name>" not found` and skipped.

namespace JsonMapper_1_0 {

class JsonMapper;

void RegisterBasicTypes(JsonMapper& mapper);
void RegisterJsonData(JsonMapper& mapper);
void RegisterTuples(JsonMapper& mapper);
void RegisterBasicCollections(JsonMapper& mapper);
void RegisterBasicStructures(JsonMapper& mapper);
void RegisterAnonymousTypes(JsonMapper& mapper);
void RegisterGeneralObject(JsonMapper& mapper);

}  // namespace JsonMapper_1_0
