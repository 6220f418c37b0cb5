// What the picture tools draw, as data and one drawing routine, so that the page (the preview, scaled
// down) and the encoder's worker (the saved file, at full size) draw the same thing: the watermark, the
// collage, the ID photo and a crop. Nothing here touches the page: the worker imports it too.
import { simplifiedChineseFaces } from '../../shell/fonts';
import type { NaturalRegion, Size } from './CropBox';
import { applyBrightnessContrast, type IdPhotoSettings, photoPlacement, photoSizes } from './IdPhotoMaker/IdPhotoMaker.logic';
import { type CollageLayout, planCollage } from './ImageCollage/ImageCollage.logic';
import {
  textPlacement,
  tilePoints,
  tileRotation,
  type WatermarkSettings,
  watermarkFillStyle,
  watermarkFont,
} from './ImageWatermark/ImageWatermark.logic';

// Arial for Latin text and a Simplified Chinese face for Chinese text: the Windows one where it exists,
// then the one installed here, before the generic family.
export const WATERMARK_FONT_FAMILIES = `Arial, "Microsoft YaHei", ${simplifiedChineseFaces.sans}, sans-serif`;

/** One picture with a text stamped on it once or as the turned pattern. */
export interface WatermarkScene {
  kind: 'watermark';
  /** The picture's natural size. */
  size: Size;
  settings: WatermarkSettings;
}

/** Pictures of the given natural sizes joined on white. */
export interface CollageScene {
  kind: 'collage';
  sizes: Size[];
  layout: CollageLayout;
  spacing: number;
}

/** The ID photo: one picture placed on white, brightness and contrast acting on the picture alone. */
export interface IdPhotoScene {
  kind: 'id-photo';
  /** The picture's natural size. */
  size: Size;
  settings: IdPhotoSettings;
}

/** A part of one picture at the picture's own resolution, transparency kept. */
export interface CropScene {
  kind: 'crop';
  /** The picture's natural size. */
  size: Size;
  region: NaturalRegion;
}

export type Scene = WatermarkScene | CollageScene | IdPhotoScene | CropScene;

export type DrawingContext = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/** The scene's size in its own pixels: the picture's, or the collage's. */
export function sceneSize(scene: Scene): Size {
  if (scene.kind === 'watermark') return scene.size;
  if (scene.kind === 'id-photo') return { width: photoSizes[scene.settings.size].w, height: photoSizes[scene.settings.size].h };
  if (scene.kind === 'crop') return { width: scene.region.width, height: scene.region.height };
  const { width, height } = planCollage(scene.sizes, scene.layout, scene.spacing);
  return { width, height };
}

function drawWatermark(context: DrawingContext, scene: WatermarkScene, picture: CanvasImageSource): void {
  const { size, settings } = scene;
  // Nothing is filled under the picture.
  context.drawImage(picture, 0, 0, size.width, size.height);
  context.font = watermarkFont(settings.fontSize, WATERMARK_FONT_FAMILIES);
  context.fillStyle = watermarkFillStyle(settings.color, settings.opacity);
  const metrics = { ...size, textWidth: context.measureText(settings.text).width, fontSize: settings.fontSize };
  if (settings.position === 'tile') {
    const { centerX, centerY, radians } = tileRotation(size.width, size.height, settings.rotation);
    context.save();
    context.translate(centerX, centerY);
    context.rotate(radians);
    context.translate(-centerX, -centerY);
    for (const point of tilePoints({ ...metrics, gap: settings.gap })) context.fillText(settings.text, point.x, point.y);
    context.restore();
  } else {
    const point = textPlacement(settings.position, metrics);
    context.fillText(settings.text, point.x, point.y);
  }
}

function drawCollage(context: DrawingContext, scene: CollageScene, pictures: CanvasImageSource[]): void {
  const plan = planCollage(scene.sizes, scene.layout, scene.spacing);
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, plan.width, plan.height);
  pictures.forEach((picture, index) => {
    const { x, y } = plan.positions[index];
    context.drawImage(picture, x, y, scene.sizes[index].width, scene.sizes[index].height);
  });
}

/** A canvas of its own for a layer: the worker's kind there, the page's on the page. */
function layerCanvas(width: number, height: number): { canvas: OffscreenCanvas | HTMLCanvasElement; context: DrawingContext | null } {
  if (typeof document === 'undefined') {
    const canvas = new OffscreenCanvas(width, height);
    return { canvas, context: canvas.getContext('2d', { willReadFrequently: true }) };
  }
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return { canvas, context: canvas.getContext('2d', { willReadFrequently: true }) };
}

function drawIdPhoto(context: DrawingContext, scene: IdPhotoScene, picture: CanvasImageSource): void {
  const { settings } = scene;
  const { width, height } = sceneSize(scene);
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, width, height);
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  const place = photoPlacement(scene.size, settings);
  const plain = settings.brightness === 100 && settings.contrast === 100;
  const layer = plain ? null : layerCanvas(width, height);
  if (!layer?.context) {
    context.drawImage(picture, place.x, place.y, place.width, place.height);
    return;
  }
  // Brightness and contrast act on the photo's own layer, so the white around it stays white.
  layer.context.imageSmoothingEnabled = true;
  layer.context.imageSmoothingQuality = 'high';
  layer.context.drawImage(picture, place.x, place.y, place.width, place.height);
  const pixels = layer.context.getImageData(0, 0, width, height);
  applyBrightnessContrast(pixels.data, settings.brightness, settings.contrast);
  layer.context.putImageData(pixels, 0, 0);
  context.drawImage(layer.canvas, 0, 0);
}

function drawCrop(context: DrawingContext, scene: CropScene, picture: CanvasImageSource): void {
  const { region, size } = scene;
  // `picture` may be a smaller copy (a bitmap or a canvas) standing for the picture.
  const { width, height } = picture as { width: number; height: number };
  const sx = width / size.width;
  const sy = height / size.height;
  context.drawImage(picture, region.sourceX * sx, region.sourceY * sy, region.sourceWidth * sx, region.sourceHeight * sy, 0, 0, region.width, region.height);
}

/**
 * Draws `scene` in its own pixels on `context`, at whatever scale the context has been given:
 * `pictures[i]` stands for picture i at its natural size (a smaller copy of it is stretched to that
 * size, so the preview can be drawn from copies the size of the screen).
 */
export function drawScene(context: DrawingContext, scene: Scene, pictures: CanvasImageSource[]): void {
  if (scene.kind === 'watermark') drawWatermark(context, scene, pictures[0]);
  else if (scene.kind === 'id-photo') drawIdPhoto(context, scene, pictures[0]);
  else if (scene.kind === 'crop') drawCrop(context, scene, pictures[0]);
  else drawCollage(context, scene, pictures);
}
