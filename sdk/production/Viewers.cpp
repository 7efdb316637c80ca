/*
 * Writes small web pages that show a finished production in a browser, one for 3D Tiles and one
 * for S3M. Each page is put together from fixed text with one generated line between the halves,
 * which defines the sphere that the camera flies to. The page files come first, and the Cesium
 * library is copied beside them only when they are written. Neither function returns a result, so
 * problems end up in the log and the caller goes on.
 */
#include "sdk/production/Viewers.h"

#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"
#include "sdk/production/TaskForms.h"

namespace quiltmere::production {
namespace {

// Passed to mirrorDirectory as its time limit, for each library folder that is copied.
constexpr std::chrono::minutes kCopyTimeout{2};

// The paths are relative to the page, which lies in the production's "Cesium" folder, so the
// library is expected in a second "Cesium" folder inside it. The script comes last in the body
// because it needs the container element to exist.
constexpr char kCesiumPage[] = R"html(<!DOCTYPE html>
<html>
	<head>
		<meta charset = "utf-8">
		<meta http-equiv = "X-UA-Compatible" content = "IE=edge">
		<meta name = "viewport" content = "width=device-width, initial-scale = 1, maximum-scale = 1, minimum-scale = 1, user-scalable = no">
		<title>quiltmere cesium viewer</title>
		<script src = "Cesium/Cesium.js"></script>
		<style>
			@import url(Cesium/Widgets/widgets.css);
			html, body, #container{
				width:100% ;
				height:100% ;
				margin:0;
				padding:0;
				overflow:hidden;
			}
		</style>
	</head>
	<body>
		<div id = "container"></div>
		<script src = "quiltmere.js"></script>
	</body>
</html>
)html";

// Creates cesium_viewer, which the second half of the script uses. It ends with a line break, so
// that the generated sphere line starts on a line of its own.
constexpr char kCesiumScriptStart[] =
    R"js(var defaultAccessToken = 'YOUR_CESIUM_ION_ACCESS_TOKEN'; // Set your own Cesium ion access token here.
Cesium.Ion.defaultAccessToken=defaultAccessToken;
// Get a Bing Maps key of your own before you publish this page.
Cesium.BingMapsApi.defaultKey = 'YOUR_BING_MAPS_KEY';
var terrain = Cesium.createDefaultTerrainProviderViewModels();
var cesium_viewer = new Cesium.Viewer('container', {
	animation:false,
	vrButton:true,
	timeline:false,
	sceneModePicker:false,
	scene3DOnly:true,
	infoBox:true,
	terrainProviderViewModels: terrain,
	selectedTerrainProviderViewModel: terrain[1] 
});
cesium_viewer.scene.globe.depthTestAgainstTerrain = false;
// The map service serves only pages with a token of their own. Without one, or offline, the globe
// is drawn bare: the ellipsoid, without imagery or terrain.
function showBareGlobe() {
	var layers = cesium_viewer.baseLayerPicker.viewModel;
	layers.selectedTerrain = layers.terrainProviderViewModels[0];
	cesium_viewer.imageryLayers.removeAll();
}
if (defaultAccessToken === 'YOUR_CESIUM_ION_ACCESS_TOKEN') {
	showBareGlobe();
} else {
	Cesium.when(cesium_viewer.terrainProvider.readyPromise).otherwise(showBareGlobe);
}
)js";

// Needs both cesium_viewer and boundingSphere from the text before it. Cancelling the home command
// keeps Cesium from flying to its default view after the camera has gone to the model. The tileset
// is looked up one folder above the page, in the production folder. Mobile browsers accept a
// larger screen error, 4 in place of 1, and keep 32 tiles loaded in place of 1024.
constexpr char kCesiumScriptEnd[] =
    R"js(cesium_viewer.homeButton.viewModel.command.beforeExecute.addEventListener(function(cmd) {
	cesium_viewer.camera.flyToBoundingSphere(boundingSphere);
	cmd.cancel = true;
});
cesium_viewer.camera.flyToBoundingSphere(boundingSphere, {duration: 0});
//mobile detect
function extractVersion(versionString) {
	return versionString.split('.').map(function(part) { return parseInt(part, 10); });
}
function IsMobile() {
	var agent = navigator.userAgent;
	return (/AppleWebKit/.test(agent) && /Mobile\/\w+/.test(agent)) ||
		/Android|webOS|BlackBerry|Opera Mini|Opera Mobi|IEMobile/i.test(agent);
}
var tiles = cesium_viewer.scene.primitives.add(new Cesium.Cesium3DTileset({
	url: '../3dtiles.json',
	maximumScreenSpaceError : IsMobile() ? 4 : 1,
	maximumNumberOfLoadedTiles : IsMobile() ? 32 : 1024
}));
)js";

// Stops inside the open script element, after two tabs, so that the sphere line continues it at
// the same indent.
constexpr char kS3MPageStart[] = R"html(<!DOCTYPE html>
<html>
	<head>
		<meta charset = "utf-8">
		<meta http-equiv = "X-UA-Compatible" content = "IE=edge">
		<meta name = "viewport" content = "width=device-width, initial-scale = 1, maximum-scale = 1, minimum-scale = 1, user-scalable = no">
		<title>quiltmere s3m viewer</title>
		<script src = "./Cesium/Cesium.js"></script>
		<script src = "./js/require.min.js"></script>
		<style>
			@import url(./Cesium/Widgets/widgets.css);
			html, body, #container{
				width:100% ;
				height:100% ;
				margin:0;
				padding:0;
				overflow:hidden;
			}
		</style>
	</head>
	<body>
		<div id = "container"></div>
	<script>
		let viewer = new Cesium.Viewer('container', {});
		let scene = viewer.scene;
		)html";

// The layer is loaded through require from the "js" folder beside the page, and its data from the
// production folder above. The camera moves to the sphere only once the layer is ready; a layer
// that fails to load is reported in the browser's console.
constexpr char kS3MPageEnd[] =
    R"html(		viewer.homeButton.viewModel.command.beforeExecute.addEventListener(function(cmd) {
			viewer.camera.flyToBoundingSphere(boundingSphere);
			cmd.cancel = true;
		});
		require(['./js/S3MTiles/S3MTilesLayer'], function(S3MTilesLayer) {
			let layer = new S3MTilesLayer({
				context: scene._context,url : '../3dtiles.scp'});
			scene.primitives.add(layer);
			layer.readyPromise.then(function() {
				viewer.camera.flyToBoundingSphere(boundingSphere, {duration: 0});
			}).otherwise(function(error) {
				console.log(error); 
			}); 
		})
	</script>
	</body>
</html>
)html";

// Cesium's fromDegrees takes longitude, latitude and height in this order, so the centre must hold
// degrees and metres in the same order. A centre of (8.5, 47.25, 400) with a radius of 120.5 ends
// the line with "fromDegrees(8.5, 47.25, 400), 120.5);". Ten significant digits leave seven
// decimals for a longitude such as 123.4567891, which is about a centimetre on the ground.
std::string sphereLine(const ViewerTarget& target) {
  return concat("var boundingSphere = new Cesium.BoundingSphere(Cesium.Cartesian3.fromDegrees(",
                joinCoordinates(target.centre, ", "), "), ",
                formatGeneral(target.radius, kSceneDigits), ");\n");
}

// False tells the callers to stop, so that no library is copied for a page that is not there.
bool writeViewerFile(const Path& file, std::string_view text) {
  if (!createParentDirectories(file)) return fail("Create Dir Failed", file.parent_path());
  if (replaceFile(file, text)) return true;
  logInfo("Cannot create ", file.filename());
  return false;
}

// The page is of no use without the library, but the production is: it is only reported. The
// library is the same for every submission, and thousands of files: a submission copies only what
// the production lacks, and waits for the disk once.
void copyLibrary(const Path& inResources, const Path& viewerFolder) {
  const Path source = getModuleDirectory() / "resources" / inResources;
  // Only the last part of the resource path is kept: "s3m/js" is copied to "js" in the viewer
  // folder, which is where the S3M page looks for it.
  const Path target = viewerFolder / inResources.filename();
  if (!isFolder(source)) {
    logWarning("The viewer library is missing:", source);
  } else if (!mirrorDirectory(source, target, kCopyTimeout)) {
    logWarning("The viewer library is not copied:", target);
  }
}

}  // namespace

void writeCesiumViewer(const Path& productionFolder, const ViewerTarget& target) {
  const Path folder = productionFolder / "Cesium";
  if (writeViewerFile(folder / "index.html", kCesiumPage) &&
      writeViewerFile(folder / "quiltmere.js",
                      kCesiumScriptStart + sphereLine(target) + kCesiumScriptEnd)) {
    copyLibrary("Cesium", folder);
  }
}

// The sphere line is written into the page itself, so there is no script file of its own as there
// is for Cesium. The page needs both libraries, Cesium for the globe and "js" for the layer.
void writeS3MViewer(const Path& productionFolder, const ViewerTarget& target) {
  const Path folder = productionFolder / "S3M_JS";
  if (writeViewerFile(folder / "index.html", kS3MPageStart + sphereLine(target) + kS3MPageEnd)) {
    copyLibrary("Cesium", folder);
    copyLibrary("s3m/js", folder);
  }
}

}  // namespace quiltmere::production
