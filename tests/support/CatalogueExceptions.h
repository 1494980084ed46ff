// The 13 catalogue entries whose names break the naming rules (the resource identifier is "sdx"
// and the property name, the INI key is the resource identifier), written out here by hand so
// that tests check the catalogue against a list of their own.
#pragma once

#include "Dxpsres.h"
#include "LumaroPrintSys3.h"

#include <cstddef>

namespace LumaroTest {

// Ties each irregular entry's expected spellings to the objects they stand for, so a test can
// compare names as text and also reach the component's string and the resource record behind them.
// Rows are filled by position, and three neighbouring fields share one type, so swapping them
// would still compile. The table is an inline constant, which lets several test sources include it
// and share one copy.
struct TCatalogueException {
  // Strictly ascending through the table, from 64 to 1014; a new row has to keep that order.
  std::size_t Position;
  const char* Property;
  // Differs from "sdx" plus Property in every row: XOfY would give "sdxXOfY", but the entry has
  // "sdxOf".
  const char* ResourceIdentifier;
  // Equals ResourceIdentifier except at 812, where the key keeps the property's "Doesnot" and the
  // identifier has "DoesNot".
  const char* IniKey;
  // A pointer to member, so it needs a component object to read or write through, as in
  // component.*row.Text.
  System::AnsiString Lumaroprintsys3::TLumaroPrintSys3::*Text;
  const System::TResStringRec* ResourceString;
};

// In catalogue order.
inline const TCatalogueException CatalogueExceptions[] = {
    // clang-format off
    {64,   "Name0",                   "sdxName",                    "sdxName",                    &Lumaroprintsys3::TLumaroPrintSys3::Name0,                   Dxpsres::sdxName},
    {164,  "ThreeDEffects",           "sdx3DEffects",               "sdx3DEffects",               &Lumaroprintsys3::TLumaroPrintSys3::ThreeDEffects,           Dxpsres::sdx3DEffects},
    {668,  "CaptionTop",              "sdxTop",                     "sdxTop",                     &Lumaroprintsys3::TLumaroPrintSys3::CaptionTop,              Dxpsres::sdxTop},
    {669,  "CaptionLeft",             "sdxLeft",                    "sdxLeft",                    &Lumaroprintsys3::TLumaroPrintSys3::CaptionLeft,             Dxpsres::sdxLeft},
    {670,  "CaptionRight",            "sdxRight",                   "sdxRight",                   &Lumaroprintsys3::TLumaroPrintSys3::CaptionRight,            Dxpsres::sdxRight},
    {671,  "CaptionBottom",           "sdxBottom",                  "sdxBottom",                  &Lumaroprintsys3::TLumaroPrintSys3::CaptionBottom,           Dxpsres::sdxBottom},
    {682,  "XOfY",                    "sdxOf",                      "sdxOf",                      &Lumaroprintsys3::TLumaroPrintSys3::XOfY,                    Dxpsres::sdxOf},
    {812,  "DataToPrintDoesnotExist", "sdxDataToPrintDoesNotExist", "sdxDataToPrintDoesnotExist", &Lumaroprintsys3::TLumaroPrintSys3::DataToPrintDoesnotExist, Dxpsres::sdxDataToPrintDoesNotExist},
    {1010, "Volvo760V12Manufacturer", "sdx760V12Manufacturer",      "sdx760V12Manufacturer",      &Lumaroprintsys3::TLumaroPrintSys3::Volvo760V12Manufacturer, Dxpsres::sdx760V12Manufacturer},
    {1011, "Volvo760V12Model",        "sdx760V12Model",             "sdx760V12Model",             &Lumaroprintsys3::TLumaroPrintSys3::Volvo760V12Model,        Dxpsres::sdx760V12Model},
    {1012, "Volvo760V12Engine",       "sdx760V12Engine",            "sdx760V12Engine",            &Lumaroprintsys3::TLumaroPrintSys3::Volvo760V12Engine,       Dxpsres::sdx760V12Engine},
    {1013, "Volvo760V12Transmission", "sdx760V12Transmission",      "sdx760V12Transmission",      &Lumaroprintsys3::TLumaroPrintSys3::Volvo760V12Transmission, Dxpsres::sdx760V12Transmission},
    {1014, "Volvo760V12Tires",        "sdx760V12Tires",             "sdx760V12Tires",             &Lumaroprintsys3::TLumaroPrintSys3::Volvo760V12Tires,        Dxpsres::sdx760V12Tires},
    // clang-format on
};

}  // namespace LumaroTest
