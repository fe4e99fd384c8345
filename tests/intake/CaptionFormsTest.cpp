// Every language in every form, on real pictures: the captions as a forum
// receives them, written out in full; then the escapes of each form, the
// shutter in the other languages and the joining of several captions, on
// records made by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "intake/CaptionComposer.h"
#include "metadata/FileRef.h"
#include "metadata/MetadataRecord.h"

namespace velmora::intake {
namespace {

using metadata::ExifRecord;

// The build must define VELMORA_FIXTURES as something a path can be made from, the folder of the
// test pictures. The constants below are built from this one while the program starts, in the
// order they are written here, and the table copies them into its rows. So this line has to stay
// above them, and they above kFormCases; otherwise a path would be built from one that is still
// empty.
const std::filesystem::path kFixtures = VELMORA_FIXTURES;
// The file's own name is part of the expected texts: it stands in the name line, at the end of the
// picture's address and in the HTML alt text. Renaming the fixture means changing its rows too.
const std::filesystem::path kNikonLens = kFixtures / "lens" / "nikon-d70-lens.jpg";
// This picture does hold a lens, so its rows show that the lens piece stays out because the option
// is off, not because the value is missing.
const std::filesystem::path kCanonLens = kFixtures / "lens" / "canon-40d-lens.jpg";
// The underscore in this name matters: Markdown must write it as \_ while the three other forms
// leave it alone. It is also the picture with no ISO rating, whose placeholder in angle brackets
// needs escaping in Markdown and in HTML.
const std::filesystem::path kCasio = kFixtures / "36-memory_error.jpg";
// A base address with what each form must escape or encode in it.
constexpr const char* kAddress = "http://example.org/a&b/my photos (1)/";

// One row of the table: a picture, the options to caption it with and the full text that must come
// out. Rows are filled by position, so a new or moved field changes the meaning of every row. The
// last two fields have the same type, and swapping them would still compile.
struct FormCase {
    // The full path is what gets opened; the caption shows its last part alone.
    std::filesystem::path picture;
    CaptionLanguage language;
    CaptionForm form;
    // Copied to withLens. True asks for the lens but does not promise one: the kCasio rows ask for
    // it and expect no lens piece.
    bool lens;
    // Must point to a string, never be null, because the test looks at its first character. The
    // Plain rows of two pictures give an address as well and still expect no picture line, since
    // that form has none.
    const char* baseUrl;  // empty: no picture line
    // The whole caption, compared byte for byte: the picture line if there is one, then the name
    // line, then the camera line. Lines are parted by a single \r and none follows the last.
    // Blanks count, such as the two after "Vitesse:" in French or the two that end a Markdown line
    // before its \r.
    const char* expected;
};

// clang-format off
const std::vector<FormCase> kFormCases = {
    // The Nikon with its lens, an exposure bias and a flash, the picture line on.
    {kNikonLens, CaptionLanguage::French, CaptionForm::Plain, true, kAddress,
     "Nom de l'image: nikon-d70-lens.jpg\r"
     "Appareil: NIKON D70 (NIKON CORPORATION) - Vitesse:  1/200e à f:9 - 200 ISO - Focale: 100 mm. - Objectif: AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - Bias : -1 - Flash : Yes. and return light detected"},
    {kNikonLens, CaptionLanguage::French, CaptionForm::BBcode, true, kAddress,
     "[img]http://example.org/a&b/my photos (1)/nikon-d70-lens.jpg[/img]\r"
     "[font=Trebuchet Ms][color=#666666][b]Nom de l'image:[/b] nikon-d70-lens.jpg[/color][/font]\r"
     "[font=Trebuchet Ms][color=#666666][b]Appareil:[/b] NIKON D70 (NIKON CORPORATION) - [b]Vitesse:[/b]  1/200e [b]à[/b] f:9 - 200 ISO - [b]Focale:[/b] 100 mm. - [b]Objectif:[/b] AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - [b]Bias :[/b] -1 - [b]Flash : [/b]Yes. and return light detected[/color][/font]"},
    {kNikonLens, CaptionLanguage::French, CaptionForm::Markdown, true, kAddress,
     "![nikon-d70-lens.jpg](http://example.org/a&b/my%20photos%20%281%29/nikon-d70-lens.jpg)  \r"
     "**Nom de l'image:** nikon-d70-lens.jpg  \r"
     "**Appareil:** NIKON D70 (NIKON CORPORATION) - **Vitesse:**  1/200e **à** f:9 - 200 ISO - **Focale:** 100 mm. - **Objectif:** AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - **Bias :** -1 - **Flash :** Yes. and return light detected"},
    {kNikonLens, CaptionLanguage::French, CaptionForm::Html, true, kAddress,
     "<img src=\"http://example.org/a&amp;b/my photos (1)/nikon-d70-lens.jpg\" alt=\"nikon-d70-lens.jpg\"><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Nom de l'image:</b> nikon-d70-lens.jpg</span><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Appareil:</b> NIKON D70 (NIKON CORPORATION) - <b>Vitesse:</b>  1/200e <b>à</b> f:9 - 200 ISO - <b>Focale:</b> 100 mm. - <b>Objectif:</b> AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - <b>Bias :</b> -1 - <b>Flash : </b>Yes. and return light detected</span>"},
    {kNikonLens, CaptionLanguage::English, CaptionForm::Plain, true, kAddress,
     "Image name: nikon-d70-lens.jpg\r"
     "Camera: NIKON D70 (NIKON CORPORATION) - Shutter: 1/200 s at f/9 - ISO 200 - Focal length: 100 mm. - Lens: AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - Exposure bias: -1 - Flash: Yes, and return light detected"},
    {kNikonLens, CaptionLanguage::English, CaptionForm::BBcode, true, kAddress,
     "[img]http://example.org/a&b/my photos (1)/nikon-d70-lens.jpg[/img]\r"
     "[font=Trebuchet Ms][color=#666666][b]Image name:[/b] nikon-d70-lens.jpg[/color][/font]\r"
     "[font=Trebuchet Ms][color=#666666][b]Camera:[/b] NIKON D70 (NIKON CORPORATION) - [b]Shutter:[/b] 1/200 s [b]at[/b] f/9 - ISO 200 - [b]Focal length:[/b] 100 mm. - [b]Lens:[/b] AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - [b]Exposure bias:[/b] -1 - [b]Flash:[/b] Yes, and return light detected[/color][/font]"},
    {kNikonLens, CaptionLanguage::English, CaptionForm::Markdown, true, kAddress,
     "![nikon-d70-lens.jpg](http://example.org/a&b/my%20photos%20%281%29/nikon-d70-lens.jpg)  \r"
     "**Image name:** nikon-d70-lens.jpg  \r"
     "**Camera:** NIKON D70 (NIKON CORPORATION) - **Shutter:** 1/200 s **at** f/9 - ISO 200 - **Focal length:** 100 mm. - **Lens:** AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - **Exposure bias:** -1 - **Flash:** Yes, and return light detected"},
    {kNikonLens, CaptionLanguage::English, CaptionForm::Html, true, kAddress,
     "<img src=\"http://example.org/a&amp;b/my photos (1)/nikon-d70-lens.jpg\" alt=\"nikon-d70-lens.jpg\"><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Image name:</b> nikon-d70-lens.jpg</span><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Camera:</b> NIKON D70 (NIKON CORPORATION) - <b>Shutter:</b> 1/200 s <b>at</b> f/9 - ISO 200 - <b>Focal length:</b> 100 mm. - <b>Lens:</b> AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - <b>Exposure bias:</b> -1 - <b>Flash:</b> Yes, and return light detected</span>"},
    {kNikonLens, CaptionLanguage::German, CaptionForm::Plain, true, kAddress,
     "Bildname: nikon-d70-lens.jpg\r"
     "Kamera: NIKON D70 (NIKON CORPORATION) - Belichtungszeit: 1/200 s bei f/9 - ISO 200 - Brennweite: 100 mm. - Objektiv: AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - Belichtungskorrektur: -1 - Blitz: Yes, and return light detected"},
    {kNikonLens, CaptionLanguage::German, CaptionForm::BBcode, true, kAddress,
     "[img]http://example.org/a&b/my photos (1)/nikon-d70-lens.jpg[/img]\r"
     "[font=Trebuchet Ms][color=#666666][b]Bildname:[/b] nikon-d70-lens.jpg[/color][/font]\r"
     "[font=Trebuchet Ms][color=#666666][b]Kamera:[/b] NIKON D70 (NIKON CORPORATION) - [b]Belichtungszeit:[/b] 1/200 s [b]bei[/b] f/9 - ISO 200 - [b]Brennweite:[/b] 100 mm. - [b]Objektiv:[/b] AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - [b]Belichtungskorrektur:[/b] -1 - [b]Blitz:[/b] Yes, and return light detected[/color][/font]"},
    {kNikonLens, CaptionLanguage::German, CaptionForm::Markdown, true, kAddress,
     "![nikon-d70-lens.jpg](http://example.org/a&b/my%20photos%20%281%29/nikon-d70-lens.jpg)  \r"
     "**Bildname:** nikon-d70-lens.jpg  \r"
     "**Kamera:** NIKON D70 (NIKON CORPORATION) - **Belichtungszeit:** 1/200 s **bei** f/9 - ISO 200 - **Brennweite:** 100 mm. - **Objektiv:** AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - **Belichtungskorrektur:** -1 - **Blitz:** Yes, and return light detected"},
    {kNikonLens, CaptionLanguage::German, CaptionForm::Html, true, kAddress,
     "<img src=\"http://example.org/a&amp;b/my photos (1)/nikon-d70-lens.jpg\" alt=\"nikon-d70-lens.jpg\"><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Bildname:</b> nikon-d70-lens.jpg</span><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Kamera:</b> NIKON D70 (NIKON CORPORATION) - <b>Belichtungszeit:</b> 1/200 s <b>bei</b> f/9 - ISO 200 - <b>Brennweite:</b> 100 mm. - <b>Objektiv:</b> AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - <b>Belichtungskorrektur:</b> -1 - <b>Blitz:</b> Yes, and return light detected</span>"},
    {kNikonLens, CaptionLanguage::Spanish, CaptionForm::Plain, true, kAddress,
     "Nombre de la imagen: nikon-d70-lens.jpg\r"
     "Cámara: NIKON D70 (NIKON CORPORATION) - Velocidad: 1/200 s a f/9 - ISO 200 - Focal: 100 mm. - Objetivo: AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - Compensación: -1 - Flash: Yes, and return light detected"},
    {kNikonLens, CaptionLanguage::Spanish, CaptionForm::BBcode, true, kAddress,
     "[img]http://example.org/a&b/my photos (1)/nikon-d70-lens.jpg[/img]\r"
     "[font=Trebuchet Ms][color=#666666][b]Nombre de la imagen:[/b] nikon-d70-lens.jpg[/color][/font]\r"
     "[font=Trebuchet Ms][color=#666666][b]Cámara:[/b] NIKON D70 (NIKON CORPORATION) - [b]Velocidad:[/b] 1/200 s [b]a[/b] f/9 - ISO 200 - [b]Focal:[/b] 100 mm. - [b]Objetivo:[/b] AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - [b]Compensación:[/b] -1 - [b]Flash:[/b] Yes, and return light detected[/color][/font]"},
    {kNikonLens, CaptionLanguage::Spanish, CaptionForm::Markdown, true, kAddress,
     "![nikon-d70-lens.jpg](http://example.org/a&b/my%20photos%20%281%29/nikon-d70-lens.jpg)  \r"
     "**Nombre de la imagen:** nikon-d70-lens.jpg  \r"
     "**Cámara:** NIKON D70 (NIKON CORPORATION) - **Velocidad:** 1/200 s **a** f/9 - ISO 200 - **Focal:** 100 mm. - **Objetivo:** AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - **Compensación:** -1 - **Flash:** Yes, and return light detected"},
    {kNikonLens, CaptionLanguage::Spanish, CaptionForm::Html, true, kAddress,
     "<img src=\"http://example.org/a&amp;b/my photos (1)/nikon-d70-lens.jpg\" alt=\"nikon-d70-lens.jpg\"><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Nombre de la imagen:</b> nikon-d70-lens.jpg</span><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Cámara:</b> NIKON D70 (NIKON CORPORATION) - <b>Velocidad:</b> 1/200 s <b>a</b> f/9 - ISO 200 - <b>Focal:</b> 100 mm. - <b>Objetivo:</b> AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - <b>Compensación:</b> -1 - <b>Flash:</b> Yes, and return light detected</span>"},
    {kNikonLens, CaptionLanguage::Italian, CaptionForm::Plain, true, kAddress,
     "Nome dell'immagine: nikon-d70-lens.jpg\r"
     "Fotocamera: NIKON D70 (NIKON CORPORATION) - Tempo: 1/200 s a f/9 - ISO 200 - Focale: 100 mm. - Obiettivo: AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - Compensazione: -1 - Flash: Yes, and return light detected"},
    {kNikonLens, CaptionLanguage::Italian, CaptionForm::BBcode, true, kAddress,
     "[img]http://example.org/a&b/my photos (1)/nikon-d70-lens.jpg[/img]\r"
     "[font=Trebuchet Ms][color=#666666][b]Nome dell'immagine:[/b] nikon-d70-lens.jpg[/color][/font]\r"
     "[font=Trebuchet Ms][color=#666666][b]Fotocamera:[/b] NIKON D70 (NIKON CORPORATION) - [b]Tempo:[/b] 1/200 s [b]a[/b] f/9 - ISO 200 - [b]Focale:[/b] 100 mm. - [b]Obiettivo:[/b] AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - [b]Compensazione:[/b] -1 - [b]Flash:[/b] Yes, and return light detected[/color][/font]"},
    {kNikonLens, CaptionLanguage::Italian, CaptionForm::Markdown, true, kAddress,
     "![nikon-d70-lens.jpg](http://example.org/a&b/my%20photos%20%281%29/nikon-d70-lens.jpg)  \r"
     "**Nome dell'immagine:** nikon-d70-lens.jpg  \r"
     "**Fotocamera:** NIKON D70 (NIKON CORPORATION) - **Tempo:** 1/200 s **a** f/9 - ISO 200 - **Focale:** 100 mm. - **Obiettivo:** AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - **Compensazione:** -1 - **Flash:** Yes, and return light detected"},
    {kNikonLens, CaptionLanguage::Italian, CaptionForm::Html, true, kAddress,
     "<img src=\"http://example.org/a&amp;b/my photos (1)/nikon-d70-lens.jpg\" alt=\"nikon-d70-lens.jpg\"><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Nome dell'immagine:</b> nikon-d70-lens.jpg</span><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Fotocamera:</b> NIKON D70 (NIKON CORPORATION) - <b>Tempo:</b> 1/200 s <b>a</b> f/9 - ISO 200 - <b>Focale:</b> 100 mm. - <b>Obiettivo:</b> AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED - <b>Compensazione:</b> -1 - <b>Flash:</b> Yes, and return light detected</span>"},
    // The Casio: an unknown ISO rating, a comma in the maker, no lens (the lens piece left out), no picture line.
    {kCasio, CaptionLanguage::French, CaptionForm::Plain, true, "",
     "Nom de l'image: 36-memory_error.jpg\r"
     "Appareil: EX-M2 (CASIO COMPUTER CO..LTD.) - Vitesse:  1/40e à f:3.2 - <inconnu> ISO - Focale: 7.5 mm."},
    {kCasio, CaptionLanguage::French, CaptionForm::BBcode, true, "",
     "[font=Trebuchet Ms][color=#666666][b]Nom de l'image:[/b] 36-memory_error.jpg[/color][/font]\r"
     "[font=Trebuchet Ms][color=#666666][b]Appareil:[/b] EX-M2 (CASIO COMPUTER CO..LTD.) - [b]Vitesse:[/b]  1/40e [b]à[/b] f:3.2 - <inconnu> ISO - [b]Focale:[/b] 7.5 mm.[/color][/font]"},
    {kCasio, CaptionLanguage::French, CaptionForm::Markdown, true, "",
     "**Nom de l'image:** 36-memory\\_error.jpg  \r"
     "**Appareil:** EX-M2 (CASIO COMPUTER CO..LTD.) - **Vitesse:**  1/40e **à** f:3.2 - \\<inconnu\\> ISO - **Focale:** 7.5 mm."},
    {kCasio, CaptionLanguage::French, CaptionForm::Html, true, "",
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Nom de l'image:</b> 36-memory_error.jpg</span><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Appareil:</b> EX-M2 (CASIO COMPUTER CO..LTD.) - <b>Vitesse:</b>  1/40e <b>à</b> f:3.2 - &lt;inconnu&gt; ISO - <b>Focale:</b> 7.5 mm.</span>"},
    {kCasio, CaptionLanguage::English, CaptionForm::Plain, true, "",
     "Image name: 36-memory_error.jpg\r"
     "Camera: EX-M2 (CASIO COMPUTER CO.,LTD.) - Shutter: 1/40 s at f/3.2 - ISO <unknown> - Focal length: 7.5 mm."},
    {kCasio, CaptionLanguage::English, CaptionForm::BBcode, true, "",
     "[font=Trebuchet Ms][color=#666666][b]Image name:[/b] 36-memory_error.jpg[/color][/font]\r"
     "[font=Trebuchet Ms][color=#666666][b]Camera:[/b] EX-M2 (CASIO COMPUTER CO.,LTD.) - [b]Shutter:[/b] 1/40 s [b]at[/b] f/3.2 - ISO <unknown> - [b]Focal length:[/b] 7.5 mm.[/color][/font]"},
    {kCasio, CaptionLanguage::English, CaptionForm::Markdown, true, "",
     "**Image name:** 36-memory\\_error.jpg  \r"
     "**Camera:** EX-M2 (CASIO COMPUTER CO.,LTD.) - **Shutter:** 1/40 s **at** f/3.2 - ISO \\<unknown\\> - **Focal length:** 7.5 mm."},
    {kCasio, CaptionLanguage::English, CaptionForm::Html, true, "",
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Image name:</b> 36-memory_error.jpg</span><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Camera:</b> EX-M2 (CASIO COMPUTER CO.,LTD.) - <b>Shutter:</b> 1/40 s <b>at</b> f/3.2 - ISO &lt;unknown&gt; - <b>Focal length:</b> 7.5 mm.</span>"},
    {kCasio, CaptionLanguage::German, CaptionForm::Plain, true, "",
     "Bildname: 36-memory_error.jpg\r"
     "Kamera: EX-M2 (CASIO COMPUTER CO.,LTD.) - Belichtungszeit: 1/40 s bei f/3.2 - ISO <unbekannt> - Brennweite: 7.5 mm."},
    {kCasio, CaptionLanguage::German, CaptionForm::BBcode, true, "",
     "[font=Trebuchet Ms][color=#666666][b]Bildname:[/b] 36-memory_error.jpg[/color][/font]\r"
     "[font=Trebuchet Ms][color=#666666][b]Kamera:[/b] EX-M2 (CASIO COMPUTER CO.,LTD.) - [b]Belichtungszeit:[/b] 1/40 s [b]bei[/b] f/3.2 - ISO <unbekannt> - [b]Brennweite:[/b] 7.5 mm.[/color][/font]"},
    {kCasio, CaptionLanguage::German, CaptionForm::Markdown, true, "",
     "**Bildname:** 36-memory\\_error.jpg  \r"
     "**Kamera:** EX-M2 (CASIO COMPUTER CO.,LTD.) - **Belichtungszeit:** 1/40 s **bei** f/3.2 - ISO \\<unbekannt\\> - **Brennweite:** 7.5 mm."},
    {kCasio, CaptionLanguage::German, CaptionForm::Html, true, "",
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Bildname:</b> 36-memory_error.jpg</span><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Kamera:</b> EX-M2 (CASIO COMPUTER CO.,LTD.) - <b>Belichtungszeit:</b> 1/40 s <b>bei</b> f/3.2 - ISO &lt;unbekannt&gt; - <b>Brennweite:</b> 7.5 mm.</span>"},
    {kCasio, CaptionLanguage::Spanish, CaptionForm::Plain, true, "",
     "Nombre de la imagen: 36-memory_error.jpg\r"
     "Cámara: EX-M2 (CASIO COMPUTER CO.,LTD.) - Velocidad: 1/40 s a f/3.2 - ISO <desconocido> - Focal: 7.5 mm."},
    {kCasio, CaptionLanguage::Spanish, CaptionForm::BBcode, true, "",
     "[font=Trebuchet Ms][color=#666666][b]Nombre de la imagen:[/b] 36-memory_error.jpg[/color][/font]\r"
     "[font=Trebuchet Ms][color=#666666][b]Cámara:[/b] EX-M2 (CASIO COMPUTER CO.,LTD.) - [b]Velocidad:[/b] 1/40 s [b]a[/b] f/3.2 - ISO <desconocido> - [b]Focal:[/b] 7.5 mm.[/color][/font]"},
    {kCasio, CaptionLanguage::Spanish, CaptionForm::Markdown, true, "",
     "**Nombre de la imagen:** 36-memory\\_error.jpg  \r"
     "**Cámara:** EX-M2 (CASIO COMPUTER CO.,LTD.) - **Velocidad:** 1/40 s **a** f/3.2 - ISO \\<desconocido\\> - **Focal:** 7.5 mm."},
    {kCasio, CaptionLanguage::Spanish, CaptionForm::Html, true, "",
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Nombre de la imagen:</b> 36-memory_error.jpg</span><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Cámara:</b> EX-M2 (CASIO COMPUTER CO.,LTD.) - <b>Velocidad:</b> 1/40 s <b>a</b> f/3.2 - ISO &lt;desconocido&gt; - <b>Focal:</b> 7.5 mm.</span>"},
    {kCasio, CaptionLanguage::Italian, CaptionForm::Plain, true, "",
     "Nome dell'immagine: 36-memory_error.jpg\r"
     "Fotocamera: EX-M2 (CASIO COMPUTER CO.,LTD.) - Tempo: 1/40 s a f/3.2 - ISO <sconosciuto> - Focale: 7.5 mm."},
    {kCasio, CaptionLanguage::Italian, CaptionForm::BBcode, true, "",
     "[font=Trebuchet Ms][color=#666666][b]Nome dell'immagine:[/b] 36-memory_error.jpg[/color][/font]\r"
     "[font=Trebuchet Ms][color=#666666][b]Fotocamera:[/b] EX-M2 (CASIO COMPUTER CO.,LTD.) - [b]Tempo:[/b] 1/40 s [b]a[/b] f/3.2 - ISO <sconosciuto> - [b]Focale:[/b] 7.5 mm.[/color][/font]"},
    {kCasio, CaptionLanguage::Italian, CaptionForm::Markdown, true, "",
     "**Nome dell'immagine:** 36-memory\\_error.jpg  \r"
     "**Fotocamera:** EX-M2 (CASIO COMPUTER CO.,LTD.) - **Tempo:** 1/40 s **a** f/3.2 - ISO \\<sconosciuto\\> - **Focale:** 7.5 mm."},
    {kCasio, CaptionLanguage::Italian, CaptionForm::Html, true, "",
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Nome dell'immagine:</b> 36-memory_error.jpg</span><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Fotocamera:</b> EX-M2 (CASIO COMPUTER CO.,LTD.) - <b>Tempo:</b> 1/40 s <b>a</b> f/3.2 - ISO &lt;sconosciuto&gt; - <b>Focale:</b> 7.5 mm.</span>"},
    // The Canon with its lens, not asked for; the picture line on.
    {kCanonLens, CaptionLanguage::French, CaptionForm::Plain, false, "http://example.org/",
     "Nom de l'image: canon-40d-lens.jpg\r"
     "Appareil: Canon EOS 40D - Vitesse:  1/166e à f:7 - 100 ISO - Focale: 135 mm."},
    {kCanonLens, CaptionLanguage::French, CaptionForm::BBcode, false, "http://example.org/",
     "[img]http://example.org/canon-40d-lens.jpg[/img]\r"
     "[font=Trebuchet Ms][color=#666666][b]Nom de l'image:[/b] canon-40d-lens.jpg[/color][/font]\r"
     "[font=Trebuchet Ms][color=#666666][b]Appareil:[/b] Canon EOS 40D - [b]Vitesse:[/b]  1/166e [b]à[/b] f:7 - 100 ISO - [b]Focale:[/b] 135 mm.[/color][/font]"},
    {kCanonLens, CaptionLanguage::French, CaptionForm::Markdown, false, "http://example.org/",
     "![canon-40d-lens.jpg](http://example.org/canon-40d-lens.jpg)  \r"
     "**Nom de l'image:** canon-40d-lens.jpg  \r"
     "**Appareil:** Canon EOS 40D - **Vitesse:**  1/166e **à** f:7 - 100 ISO - **Focale:** 135 mm."},
    {kCanonLens, CaptionLanguage::French, CaptionForm::Html, false, "http://example.org/",
     "<img src=\"http://example.org/canon-40d-lens.jpg\" alt=\"canon-40d-lens.jpg\"><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Nom de l'image:</b> canon-40d-lens.jpg</span><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Appareil:</b> Canon EOS 40D - <b>Vitesse:</b>  1/166e <b>à</b> f:7 - 100 ISO - <b>Focale:</b> 135 mm.</span>"},
    {kCanonLens, CaptionLanguage::English, CaptionForm::Plain, false, "http://example.org/",
     "Image name: canon-40d-lens.jpg\r"
     "Camera: Canon EOS 40D - Shutter: 1/166 s at f/7 - ISO 100 - Focal length: 135 mm."},
    {kCanonLens, CaptionLanguage::English, CaptionForm::BBcode, false, "http://example.org/",
     "[img]http://example.org/canon-40d-lens.jpg[/img]\r"
     "[font=Trebuchet Ms][color=#666666][b]Image name:[/b] canon-40d-lens.jpg[/color][/font]\r"
     "[font=Trebuchet Ms][color=#666666][b]Camera:[/b] Canon EOS 40D - [b]Shutter:[/b] 1/166 s [b]at[/b] f/7 - ISO 100 - [b]Focal length:[/b] 135 mm.[/color][/font]"},
    {kCanonLens, CaptionLanguage::English, CaptionForm::Markdown, false, "http://example.org/",
     "![canon-40d-lens.jpg](http://example.org/canon-40d-lens.jpg)  \r"
     "**Image name:** canon-40d-lens.jpg  \r"
     "**Camera:** Canon EOS 40D - **Shutter:** 1/166 s **at** f/7 - ISO 100 - **Focal length:** 135 mm."},
    {kCanonLens, CaptionLanguage::English, CaptionForm::Html, false, "http://example.org/",
     "<img src=\"http://example.org/canon-40d-lens.jpg\" alt=\"canon-40d-lens.jpg\"><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Image name:</b> canon-40d-lens.jpg</span><br>\r"
     "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Camera:</b> Canon EOS 40D - <b>Shutter:</b> 1/166 s <b>at</b> f/7 - ISO 100 - <b>Focal length:</b> 135 mm.</span>"},
};
// clang-format on

TEST(CaptionForms, EachLanguageInEachFormOnRealPictures) {
    // Two of the pictures go through five languages in four forms, 20 rows each, and kCanonLens
    // through French and English, 8 rows, which makes 48 in one test. The checks inside are
    // EXPECT, so a wrong row is reported and the rest still run.
    for (const FormCase& c : kFormCases) {
        // Made anew for each row, so that no option is carried over from the row before.
        CaptionOptions options;
        options.form = c.form;
        options.language = c.language;
        options.withLens = c.lens;
        options.withUrl = *c.baseUrl != '\0';
        options.baseUrl = c.baseUrl;
        // This is the route through a real file, where the values come from the picture's own
        // metadata. The tests further down call ComposeCaption with a ready record and need no
        // picture.
        const Caption caption = CaptionForFile(metadata::FileRef(c.picture), options);
        // A failure does not end the row: the text is still compared below, so the report shows
        // both the failed flag and what was written.
        EXPECT_FALSE(caption.Failed()) << c.picture;
        // A row has no name, so the message identifies it by the picture and by the numeric values
        // of the two enumerations.
        EXPECT_EQ(caption.text, c.expected) << c.picture.filename() << " language " << static_cast<int>(c.language)
                                            << " form " << static_cast<int>(c.form);
    }
}

// Builds a record by hand with a fixed exposure, so that a test names just the texts it is about.
// The four arguments are all strings, in the order model, maker, flash, lens; two of them swapped
// would compile and end up in the wrong piece. An empty one leaves its piece out of the caption,
// as the expected texts below show.
ExifRecord Record(std::string model, std::string maker, std::string flash, std::string lens) {
    // Fields not set here keep the record's defaults. The exposure bias is one of them, and the
    // full captions expected below have no bias piece; a test that wants one sets it afterwards.
    ExifRecord record;
    record.model = std::move(model);
    record.manufacturer = std::move(maker);
    record.flash = std::move(flash);
    record.lens = std::move(lens);
    // In seconds: 1 / 0.004 = 250, which the captions write as "1/250 s".
    record.shutterSpeed = 0.004;
    // Written "f/5.6", and "f:5.6" in French.
    record.aperture = 5.6;
    // A whole number comes out without a fraction, as "50 mm.", where the 7.5 of a picture in the
    // table keeps its own.
    record.focalLength = 50;
    record.isoRating = 200;
    return record;
}

// Builds the options for the tests with handmade records. Leaving the address out turns the
// picture line off, so a test that does not care about that line gets two lines to compare instead
// of three.
CaptionOptions Options(CaptionForm form, CaptionLanguage language, std::string baseUrl = {}) {
    CaptionOptions options;
    options.form = form;
    options.language = language;
    // The lens is asked for here in every case, so a caption without a lens piece comes from a
    // record without a lens. The test of the option itself switches it off after this call.
    options.withLens = true;
    // Has to come before the move in the next statement: a string that was moved from may be
    // empty, and the picture line would then be off although an address was given.
    options.withUrl = !baseUrl.empty();
    options.baseUrl = std::move(baseUrl);
    return options;
}

// The picture of the composer's first worked example, in English and plain.
TEST(CaptionForms, EnglishPlainOfTheFirstExample) {
    // The maker is already part of the model here, and the expected text does not add "(Canon)"
    // after it; compare the table, where "NIKON D70" is followed by "(NIKON CORPORATION)". The
    // flash value "No" gives no flash piece, and the empty lens no lens piece.
    const ExifRecord record = Record("Canon EOS 20D", "Canon", "No", "");
    // With no address there is no picture line, and plain text leaves the underscore of the file
    // name as it is. The figures are those set by Record: 0.004 as 1/250, then 5.6, 200 and 50.
    EXPECT_EQ(ComposeCaption(record, "IMG_0042.JPG", Options(CaptionForm::Plain, CaptionLanguage::English)),
              "Image name: IMG_0042.JPG\r"
              "Camera: Canon EOS 20D - Shutter: 1/250 s at f/5.6 - ISO 200 - Focal length: 50 mm.");
}

// Markdown: a backslash before each of \ * _ [ ] < > ! | in the values, and
// before a # that begins one; the labels and the numbers as they are.
TEST(CaptionForms, MarkdownEscapesTheValues) {
    // The values are chosen so that each escape is met at least once across the record and the
    // file name. The # stands at the start of the model, where it needs a backslash, at the end of
    // the model and inside the lens, where it does not. In the source "\\" is a single backslash,
    // so the flash value ends in one.
    const ExifRecord record = Record("#1 *Cam* 2#", "M_k [x]", "<f> !|\\", "L_1 #a");
    EXPECT_EQ(ComposeCaption(record, "#a_b.jpg", Options(CaptionForm::Markdown, CaptionLanguage::English)),
              "**Image name:** \\#a\\_b.jpg  \r"
              "**Camera:** \\#1 \\*Cam\\* 2# (M\\_k \\[x\\]) - **Shutter:** 1/250 s **at** f/5.6 - ISO 200 - "
              "**Focal length:** 50 mm. - **Lens:** L\\_1 #a - **Flash:** \\<f\\> \\!\\|\\\\");
}

// The Markdown picture line: the name escaped as a value, the address with
// only its blanks and parentheses encoded.
TEST(CaptionForms, MarkdownPictureLine) {
    // Maker, flash and lens are empty because the test looks at the first line of the caption
    // alone.
    const ExifRecord record = Record("D70", "", "", "");
    // The name goes into the line twice, by two different rules. As link text "my (best)_shot
    // [1].jpg" has its underscore and brackets escaped and keeps its parentheses. As the end of
    // the address it has its blanks turned into %20 and its parentheses into %28 and %29, while
    // the underscore and brackets stay. A bare parenthesis or blank could end a Markdown link's
    // address too early.
    const std::string caption = ComposeCaption(
        record, "my (best)_shot [1].jpg", Options(CaptionForm::Markdown, CaptionLanguage::German, "http://h/a b/"));
    // Cuts the caption before its first \r, which leaves the picture line with the two blanks that
    // make Markdown break the line.
    EXPECT_EQ(caption.substr(0, caption.find('\r')),
              "![my (best)\\_shot \\[1\\].jpg](http://h/a%20b/my%20%28best%29_shot%20[1].jpg)  ");
}

// HTML: & < > " ' written as entities in the values, the name and the
// address; the labels and the span's own quotes as they are.
TEST(CaptionForms, HtmlEscapesTheValuesAndTheAddress) {
    // Between them the model, the maker and the lens hold four of the escaped characters and the
    // single quote as well: the model & < >, the maker both kinds of quotes, the lens an & at its
    // very end. The empty flash leaves its piece out, so the lens closes the line.
    const ExifRecord record = Record("A&B <C>", "\"Q\" 'S'", "", "L&");
    // The name is appended to the address as it stands, with no slash put between, so '2' runs
    // straight into a'b. The & and the quotes of the address must become entities because the
    // address sits inside a quoted attribute. The apostrophe in the label "Nome dell'immagine:"
    // stays plain while the one in the file name becomes &#39;, which shows that values are
    // escaped before they are put between the labels.
    EXPECT_EQ(ComposeCaption(
                  record, "a'b&c.jpg", Options(CaptionForm::Html, CaptionLanguage::Italian, "http://h/?x=1&y='2'")),
              "<img src=\"http://h/?x=1&amp;y=&#39;2&#39;a&#39;b&amp;c.jpg\" alt=\"a&#39;b&amp;c.jpg\"><br>\r"
              "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Nome dell'immagine:</b> "
              "a&#39;b&amp;c.jpg</span><br>\r"
              "<span style=\"font-family:'Trebuchet MS';color:#666666\"><b>Fotocamera:</b> A&amp;B &lt;C&gt; "
              "(&quot;Q&quot; &#39;S&#39;) - <b>Tempo:</b> 1/250 s <b>a</b> f/5.6 - ISO 200 - <b>Focale:</b> 50 mm. - "
              "<b>Obiettivo:</b> L&amp;</span>");
}

// The other languages: an exposure longer than a second in the French
// caption's seconds with a blank before the s, an unknown one as the
// language's unknown word; commas stay commas.
TEST(CaptionForms, ShutterAndCommasInTheOtherLanguages) {
    // A shutter time, the language to write it in and the part of the plain caption that must
    // result. The rest of the caption is not compared.
    struct Case {
        // In seconds. Both 0 and a negative time stand for an unknown exposure, and the unknown
        // word then takes the place of the number and its unit.
        double shutter;
        CaptionLanguage language;
        // Runs from the label to the aperture, so that the blanks and the word between time and
        // aperture are checked too. The French one writes the letter à as its two UTF-8 bytes; the
        // blank right after \xA0 is needed to end the escape, because a hexadecimal digit there
        // would be read as part of it.
        const char* piece;
    };
    // Whole seconds lose their fraction, 4 giving "4 s", and 2.5 stays "2.5 s". French differs
    // three times in one piece: two blanks after the label, no blank before the s, and f: instead
    // of f/.
    for (const Case& c : {Case{4, CaptionLanguage::English, "Shutter: 4 s at f/5.6"},
                          Case{2.5, CaptionLanguage::German, "Belichtungszeit: 2.5 s bei f/5.6"},
                          Case{0, CaptionLanguage::Spanish, "Velocidad: <desconocido> a f/5.6"},
                          Case{-1, CaptionLanguage::Italian, "Tempo: <sconosciuto> a f/5.6"},
                          Case{4, CaptionLanguage::French, "Vitesse:  4s \xC3\xA0 f:5.6"}}) {
        // The comma in the model, like the one in the file name below, is there to see what each
        // language does with it.
        ExifRecord record = Record("X,Y", "", "", "");
        // Replaces the 0.004 that Record has put there.
        record.shutterSpeed = c.shutter;
        // The 1.0 matters: -1 / 3 in whole numbers would be 0. The value is -0.333..., looked for
        // below as -0.3.
        record.exposureBias = -1.0 / 3;
        // Plain form, so that no markup comes between a label and its value in the pieces looked
        // for.
        const std::string caption = ComposeCaption(record, "a,b.jpg", Options(CaptionForm::Plain, c.language));
        EXPECT_NE(caption.find(c.piece), std::string::npos) << caption;
        // French is the exception, since its captions turn the commas of values into dots. The
        // table shows it in "CO..LTD." and in "Yes. and return light detected", which the other
        // languages write with commas.
        const bool french = c.language == CaptionLanguage::French;
        // Both sides are true or false: the model must be found with its comma in the four other
        // languages, and must not be found so in French.
        EXPECT_EQ(caption.find("X,Y") != std::string::npos, !french) << caption;
        // The same rule for the file name, which goes through another line of the caption.
        EXPECT_EQ(caption.find("a,b.jpg") != std::string::npos, !french) << caption;
        // Holds in all five languages, because the decimal sign is a dot in each of them. The
        // label before it differs by language, so just the blank and the number are looked for.
        EXPECT_NE(caption.find(" -0.3"), std::string::npos) << caption;
    }
}

// The lens piece needs two things at once, the option and a value. The test takes away first the
// one and then the other, with the case that has both in between.
TEST(CaptionForms, ALensWithoutItsOptionOrWithoutAValueIsLeftOut) {
    // Maker and flash are empty and the bias is not set, so that a lens piece, when there is one,
    // is the last of its line.
    const ExifRecord withLens = Record("D70", "", "", "AF-S 50mm");
    CaptionOptions options = Options(CaptionForm::BBcode, CaptionLanguage::English);
    // Options has switched it on, so it must be switched off here by hand.
    options.withLens = false;
    // It is enough to look for the label: neither the model, the file name nor the lens value
    // holds the word "Lens".
    EXPECT_EQ(ComposeCaption(withLens, "a.jpg", options).find("Lens"), std::string::npos);
    options.withLens = true;
    // The neighbours are part of what is looked for: the piece follows the focal length after " -
    // ", has its label in bold and stands right before the closing colour tag.
    EXPECT_NE(ComposeCaption(withLens, "a.jpg", options).find(" 50 mm. - [b]Lens:[/b] AF-S 50mm[/color]"),
              std::string::npos);
    // The option is still on from above. The empty value alone must drop the piece, label and
    // separator included, instead of leaving "Lens:" with nothing after it.
    EXPECT_EQ(ComposeCaption(Record("D70", "", "", ""), "a.jpg", options).find("Lens"), std::string::npos);
}

// How an empty line is written depends on the form, because Markdown and HTML do not show a bare
// \r as a line break. What is joined must be finished captions, which end without a line break of
// their own; the joining supplies the one that closes the last line.
TEST(CaptionForms, SeveralCaptionsAreJoinedByOneEmptyLine) {
    // Two of these have a \r inside and one has none. The inner ones must come through untouched:
    // in the HTML result "a\rb" gets no <br> between its letters, since each caption already
    // carries its own breaks.
    const std::vector<std::string> captions = {"a\rb", "c\rd", "e"};
    // Between two captions stand two \r, the first ending the caption's last line and the second
    // being the empty line. Nothing is put before the first caption or after the last.
    EXPECT_EQ(JoinCaptions(captions, CaptionForm::Plain), "a\rb\r\rc\rd\r\re");
    // BBcode keeps line breaks as they are typed, so it is joined just like plain text.
    EXPECT_EQ(JoinCaptions(captions, CaptionForm::BBcode), "a\rb\r\rc\rd\r\re");
    // The caption's last line gets the two blanks Markdown wants at a line's end, which it lacks
    // on its own; the empty line after it has none.
    EXPECT_EQ(JoinCaptions(captions, CaptionForm::Markdown), "a\rb  \r\rc\rd  \r\re");
    // The same two steps in HTML: one <br> with its \r closes the last line, a second pair is the
    // empty line.
    EXPECT_EQ(JoinCaptions(captions, CaptionForm::Html), "a\rb<br>\r<br>\rc\rd<br>\r<br>\re");
    // A single caption has nothing to be parted from and comes back as it was, without a <br>.
    EXPECT_EQ(JoinCaptions({"only"}, CaptionForm::Html), "only");
    // No captions at all give an empty text, not a lone separator.
    EXPECT_EQ(JoinCaptions({}, CaptionForm::Html), "");
}

}  // namespace
}  // namespace velmora::intake
