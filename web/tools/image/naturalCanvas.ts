/**
 * A canvas of the picture's natural size with the picture drawn unscaled at its origin. A `background`
 * colour is painted first, so transparent areas come out in that colour.
 */
export function drawOnNaturalCanvas(image: HTMLImageElement, background?: string): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('The canvas gives no 2D context');
  if (background !== undefined) {
    context.fillStyle = background;
    context.fillRect(0, 0, canvas.width, canvas.height);
  }
  context.drawImage(image, 0, 0);
  return canvas;
}
