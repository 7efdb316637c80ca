/*
 * Writes the start of the report: the document head with its style and script, then the title and
 * a list of links to the sections. `WriteHead` has to run first, because it opens the body that
 * `WriteContents` and the sections write into. The style, the script and the links work only
 * through class names and ids that `Page` writes too, so a name changed on one side must change on
 * the other.
 */
#include "master/report/Sections.h"

namespace quiltmere::master {
namespace {

// One key serves both the browser title and the visible heading, so the two stay the same.
constexpr wchar_t kTitleKey[] = L"空三报告";

// `Page` gives its lists the class `normal` and its grids `table_header`; the rules for these two
// set the look of the tables.
constexpr char kStyle[] = R"(<style>
h1{
		font-size:200% ;
		font-variant:small-caps;
		padding:10px;
		border-bottom:1px solid;
}
h2{
		color: #ffffff;
		background-color:#3F334F;
		font-size:135%;
		padding: 10px;
}
h3{
		font-size:125%;
		padding: 10px;
		border-bottom: 3px solid #0F2600;
}
h4{
		font-size: 115% ;
		padding-left: 10px;
}
body{
		font-size: 13px;
}
a:link{ color: #841b3a }
a:visited{ color: #841b3a }
a:hover{ color: #262b23 }
table{
		border-collapse: collapse;
		width: 100% ;
		height: 100% ;
}
th.normal, td.normal{
		padding: 8px;
		text-align: left;
		border-bottom: 1px solid #4F494F;
width: 1px; 
white-space: normal
}
td.normal:not(:last-child),td.normal:not(:last-child) {
		white-space: nowrap
}
th.normal :last-child,td.normal:last-child{
		width: 100% ;
}
th.table_header,td.table_header,th.row_header,td.row_header{
		padding: 8px;
		text-align: left;
		border: 1px solid #4F494F;
		height: 100% ;
}
th.table_header,th.row_header{
		font-weight: bold;
		background-color: #EEF0F3;
}
th.row_header2{
		font-weight: bold;
		border: 1px solid #4F494F;
		text-align: center;
		background-color: #EEF0F3;
}
th.table_header_red,td.table_header_red,th.row_header,td.row_header{
		padding: 8px;
		text-align: left;
		background: #FFFF00;
		border: 1px solid #4F494F;
		height: 100% ;
}
th.table_header_red,th.row_header{
		font-weight: bold;
		background-color: #EEF0F3;
}
.popup{
		position: relative;
		display: inline-block;
		cursor: pointer;
		-webkit-user-select: none;
		-moz-user-select: none;
		-ms-user-select: none;
		user-select: none;
}
.popup.popuptext_left{
		visibility: hidden;
		width: 280px;
		background-color: #4F494F;
		color: #fff;
		text-align: center;
		border-radius: 6px;
		padding: 8px;
		position: absolute;
		z-index: 1;
		bottom: 125% ;
		left: 5% ;
		margin-left: -13px;
		white-space: pre-line;
}
#ss_container{
		background-color: #EEF0F3;
		border: 1px solid #4F494F;
		margin-bottom: 1em;
		padding: 20px;
}
.ss_title{
		font-weight: 700;
		text-align: left;
}
#ss_container li, #ss_container ul, #ss_container ul li{
		list-style: outside none;
}
</style>)";

// An element starts without an inline `display`, so the first click takes the else branch: it
// hides the div and shows the down arrow. This matches the up arrow that `BeginSection` starts
// with.
constexpr char kScript[] = R"(<script>
function toggle(idHide, idCaller) {
		var x = document.getElementById(idHide);
		var y = document.getElementById(idCaller)
		if (x.style.display ==  'none') {
			x.style.display = 'block';
			y.src = 'icons/up.png';
		}
		else {
			x.style.display = 'none';
			y.src = 'icons/down.png';
		}
}
</script>)";

// Each id must equal the one its section passes to `BeginSection`, or the link leads nowhere. The
// names are keys, translated only when the list is written.
constexpr std::pair<const char*, const wchar_t*> kContents[] = {
    {"project", L"工程概述"}, {"calibration", L"相机标定"}, {"coverage", L"照片重叠度"},
    {"photos", L"照片信息"},  {"tiepoint", L"连接点"},      {"controlpoint", L"控制点"}};

}  // namespace

// Leaves `body` and `html` open for what follows.
void WriteHead(Page& page) {
  page.Line("<!DOCTYPE html>\n<html>");
  page.Line("<head>");
  page.Line("\t<title>", label(kTitleKey), "</title>");
  // HTML wants this declaration within the first 1024 bytes, so it stays ahead of the long style
  // block.
  page.Line("<meta charset='UTF-8'/>");
  page.Line(kStyle);
  page.Line(kScript);
  page.Line("</head>");
  page.Line("<body>");
}

void WriteContents(Page& page) {
  page.Line("<h1>", label(kTitleKey), "</h1>");
  page.Line("<div id = 'ss_container'>");
  page.Line("<p class = 'ss_title'>Contents</p>");
  page.Line("<ul  class = 'ss_list'>");
  for (const auto& [id, key] : kContents) {
    // "project" becomes the target "#project", the id of that section's `h2`.
    page.Line("<li><a href = '#", id, "'>", label(key), "</a>\n<ul>\n</ul>\n</li>");
  }
  page.Line("</ul>");
  page.Line("</div>");
}

}  // namespace quiltmere::master
