import { createIcon } from '../createIcon';
import node from 'lucide-node:circle-alert';

/** The "circle-alert" icon, in a module of its own so that only the tools that draw it load it. */
export const CircleAlert = createIcon('circle-alert', node);
