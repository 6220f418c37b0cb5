/** A canvas of the picture's natural size with the picture drawn unscaled at its origin. */
export function drawOnNaturalCanvas(image: HTMLImageElement): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('The canvas gives no 2D context');
  context.drawImage(image, 0, 0);
  return canvas;
}
