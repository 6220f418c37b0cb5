// Formats without transparency show white where a picture is transparent, as paper would, in every
// tool. A canvas's own JPEG encoder writes transparent pixels as black, so the page and the encoder's
// worker both paint white behind a canvas before they have it written as JPEG; our BMP writer lays the
// pixels it is given on white itself. Nothing here touches the page: the worker imports it too.

/**
 * Paints white behind everything the canvas of `context` holds, whatever its transform: transparent
 * pixels turn white, half-transparent ones are laid on white, opaque ones stay as they are.
 */
export function paintWhiteBehind(context: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D): void {
  context.save();
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.globalAlpha = 1;
  context.globalCompositeOperation = 'destination-over';
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, context.canvas.width, context.canvas.height);
  context.restore();
}
