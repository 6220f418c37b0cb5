import { useEffect } from 'react';

// Keys that open the web view's developer tools or page source: F12, Ctrl+Shift+I/J/C and Ctrl+U (with
// Cmd in place of Ctrl as well). Copy, cut and paste keys pass untouched.
export function isInspectionShortcut(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>): boolean {
  if (event.key === 'F12') return true;
  if (!(event.ctrlKey || event.metaKey)) return false;
  const key = event.key.toLowerCase();
  if (event.shiftKey && (key === 'i' || key === 'j' || key === 'c')) return true;
  if (event.altKey && (key === 'i' || key === 'j' || key === 'u')) return true;
  return key === 'u' && !event.shiftKey;
}

function cancelShortcut(event: KeyboardEvent): void {
  if (isInspectionShortcut(event)) {
    event.preventDefault();
    event.stopPropagation();
  }
}

function cancelContextMenu(event: Event): void {
  event.preventDefault();
}

// A file dropped where no view takes it would make the web view open the file in place of the page, and a
// link dropped outside a text field would open the link. Views that take drops handle the event first;
// whatever reaches the window is cancelled here, except text dragged onto a text field, which the field
// takes as typed text.
const TEXT_INPUT_TYPES = new Set(['text', 'search', 'url', 'tel', 'email', 'password', 'number']);

function takesDroppedText(target: EventTarget | null): boolean {
  if (target instanceof HTMLTextAreaElement) return !target.readOnly && !target.disabled;
  if (target instanceof HTMLInputElement) return TEXT_INPUT_TYPES.has(target.type) && !target.readOnly && !target.disabled;
  return target instanceof HTMLElement && target.isContentEditable;
}

function carriesFiles(event: DragEvent): boolean {
  return [...(event.dataTransfer?.types ?? [])].includes('Files');
}

function isStrayDrag(event: DragEvent): boolean {
  return !event.defaultPrevented && (carriesFiles(event) || !takesDroppedText(event.target));
}

function cancelDragOver(event: DragEvent): void {
  if (!isStrayDrag(event)) return;
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
}

function cancelDrop(event: DragEvent): void {
  if (isStrayDrag(event)) event.preventDefault();
}

/**
 * While mounted: cancels the context menu and the developer-tools and view-source shortcuts, and keeps
 * dropped files and links from navigating the page away; text dropped onto a text field still arrives.
 */
export function usePageGuards(): void {
  useEffect(() => {
    window.addEventListener('contextmenu', cancelContextMenu);
    window.addEventListener('keydown', cancelShortcut, true);
    window.addEventListener('dragover', cancelDragOver);
    window.addEventListener('drop', cancelDrop);
    return () => {
      window.removeEventListener('contextmenu', cancelContextMenu);
      window.removeEventListener('keydown', cancelShortcut, true);
      window.removeEventListener('dragover', cancelDragOver);
      window.removeEventListener('drop', cancelDrop);
    };
  }, []);
}
