#pragma once

// The "uid" values of the built-in text presets that the Qt text path styles. Compared exactly
// (case included), as the preset files spell them.
namespace TextPresetIds {

constexpr char NoPreset[] = "{e3e9cb90-6db2-4a96-884b-9103fbcd62c0}";
constexpr char Classic[] = "{443A2A1F-F836-4EE8-BF3D-85B0A264E1D8}";
constexpr char Cowboy[] = "{900D3340-8C04-4530-BEEC-38A25FA69AD4}";
constexpr char Book[] = "{7393614A-546D-4BD0-BC67-AEA7831ACDB4}";
constexpr char Wild[] = "{C580327F-F819-4C26-A6E5-92A183DAD5AD}";
constexpr char Berry[] = "{428a0221-7f71-40f3-9228-57c93c0a4ac9}";
constexpr char Magic[] = "{EB02A8B6-3DA9-4CCB-A9AD-0371231565FB}";
constexpr char NightKing[] = "{0a61f448-d94b-4e33-ae31-f23f2ebe694c}";
constexpr char Verda[] = "{d32579dc-3337-4bb5-ac87-c46251dac10c}";
constexpr char Bloom[] = "{847A088B-2654-4630-AF79-1E2F18170117}";
constexpr char Glass[] = "{4D9F5B9F-75E3-4619-881E-9A9D98B869F4}";
// Styled and layered, but carried by no built-in preset file.
constexpr char Unnamed3D944359[] = "{3D944359-642B-432A-BD1D-A63F355EF6DB}";
constexpr char Massacre[] = "{2F29BCB5-8C0F-4742-A75F-80B688DE2791}";
constexpr char Blockbuster[] = "{6FFC3C30-5AA9-40B4-A417-A72E3D8937C4}";
constexpr char Mist[] = "{9E213EFB-CBCC-48F0-9174-314F994B2A78}";
constexpr char Stone[] = "{5468E1B7-5184-4E2B-A098-E395AA2B5FF5}";
constexpr char Archive[] = "{E039B817-954F-4CFA-8849-C75E3960653C}";
constexpr char WildWest[] = "{875AE20A-7C59-48A0-A7E4-BE2D4B8E0671}";
constexpr char Vertigo[] = "{CDA101D1-84A7-4A31-AEAD-3F7629B81C16}";

} // namespace TextPresetIds
